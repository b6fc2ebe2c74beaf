// Tests of the desktop host's site: the control's message boxes as modal dialogs.
#include "GuiFixture.h"
#include "opcua/Certificate.h"
#include "opcua/Security.h"

namespace {

// Checks what the user sees when the control asks the desktop window for a dialog: title, text,
// button set, default button and the value handed back for the answer. A modal box blocks the call
// that opens it, so each test puts its answerer or timer in place first and only then calls
// browse, messageBox or askTrust. What was recorded meanwhile is compared after that call has
// returned.
class HostSiteTest : public GuiFixture {};

TEST_F(HostSiteTest, FailedConnectionShowsTheControlsMessageBoxes) {
  host::Options options = Demo();
  options.computer = u"faraway";
  Open(options, false);
  BoxAnswerer answerer;
  bool displayOpen = false;
  // Runs while a box is still open. The flag is or-ed, so a display seen open at one box is not
  // forgotten at the next.
  answerer.whileOpen = [&](QMessageBox&) {
    displayOpen |= window->control().txt().visible();
    window->view()->setFixedSize(400, 300);  // the user resizes the window meanwhile
    QApplication::processEvents();
  };
  window->browse(false);

  ASSERT_EQ(answerer.shown.size(), 2u);
  EXPECT_EQ(answerer.shown[0].title, QStringLiteral("MerovanXBrowser : Connect"));
  EXPECT_EQ(answerer.shown[0].text,
            QStringLiteral("The connect of the OPC Server is impossible. -2147023174  The RPC "
                           "server is unavailable.\r\n"));
  EXPECT_EQ(answerer.shown[0].buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(answerer.shown[0].defaultButton, QStringLiteral("OK"));
  EXPECT_EQ(answerer.shown[1].title, QStringLiteral("DEVEDOzazOrudovi"));
  EXPECT_EQ(answerer.shown[1].text, QStringLiteral("Connect10"));
  EXPECT_TRUE(displayOpen);  // the boxes stand over the open information display
  // Afterwards the display is closed and the control has the new size, its tree switched on.
  const OPCItemBrowser& c = window->control();
  // 300 pixels come to 4500 in the control's units, 15 to the pixel. The resize made during the
  // box must have reached both the control and its tree.
  EXPECT_EQ(c.ScaleHeight(), 300 * 15);
  EXPECT_EQ(c.tvw().height(), 300 * 15);
  EXPECT_TRUE(c.tvw().enabled() && c.tvw().visible());
  EXPECT_FALSE(c.txt().visible());
}

TEST_F(HostSiteTest, YesNoBoxHasTheButtonsOfTheTextLanguageWithYesTheDefault) {
  Open(Demo(), false);
  for (auto [answer, result] : {std::pair{QMessageBox::Yes, platform::MsgResult::Yes},
                                std::pair{QMessageBox::No, platform::MsgResult::No}}) {
    BoxAnswerer answerer({answer});
    EXPECT_EQ(window->site().messageBox(u"Noch einmal?", platform::MsgButtons::YesNo, u"Titel"),
              result);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].title, QStringLiteral("Titel"));
    EXPECT_EQ(answerer.shown[0].text, QStringLiteral("Noch einmal?"));
    // The count of two and the two contains checks together fix the set of buttons without
    // depending on their order.
    EXPECT_EQ(answerer.shown[0].buttons.size(), 2);
    EXPECT_TRUE(answerer.shown[0].buttons.contains(QStringLiteral("Ja")));
    EXPECT_TRUE(answerer.shown[0].buttons.contains(QStringLiteral("Nein")));
    EXPECT_EQ(answerer.shown[0].defaultButton, QStringLiteral("Ja"));
  }
}

TEST_F(HostSiteTest, MissingProgIDIsTheControlsInfoBox) {
  host::Options options = Demo();
  options.progID = u"";
  Open(options, false);
  BoxAnswerer answerer;
  window->browse(false);
  // An empty ProgID ends browse with this one box; no connection message follows it.
  ASSERT_EQ(answerer.shown.size(), 1u);
  EXPECT_EQ(answerer.shown[0].title, QStringLiteral("Info"));
  EXPECT_EQ(answerer.shown[0].text, QStringLiteral("Geben Sie bitte das OPCServer-ProgId an."));
}

TEST_F(HostSiteTest, TheTrustQuestionShowsTheCertificateAndItsThreeChoices) {
  Open(Demo(), false);
  opcua::CertificateRequest request;
  request.commonName = "plc";
  request.applicationUri = "urn:plc";
  opcua::TrustQuestion question;
  question.endpoint = "opc.tcp://plc:4840";
  question.certificate = opcua::CreateSelfSignedCertificate(request).certificate;
  for (auto [caption, answer] : {std::pair{"Immer vertrauen", opcua::TrustAnswer::Always},
                                 std::pair{"Diesmal vertrauen", opcua::TrustAnswer::ThisTime},
                                 std::pair{"Abbrechen", opcua::TrustAnswer::Cancel}}) {
    QStringList buttons;
    QString text, defaultButton;
    // askTrust blocks in an event loop of its own, so the click is queued beforehand and fires
    // inside it. The captured references stay valid because askTrust returns within the same
    // round.
    QTimer::singleShot(20, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      defaultButton = box->defaultButton()->text();
      for (QAbstractButton* b : box->buttons()) {
        buttons << b->text();
        // The dialog's event loop can end only after this handler returns, so the loop goes on and
        // records the remaining captions too.
        if (b->text() == QString::fromUtf8(caption)) b->click();
      }
    });
    EXPECT_EQ(window->site().askTrust(question), answer);
    EXPECT_EQ(buttons, (QStringList{"Immer vertrauen", "Diesmal vertrauen", "Abbrechen"}));
    // Cancel is the default, so pressing Enter by itself does not grant trust.
    EXPECT_EQ(defaultButton, QStringLiteral("Abbrechen"));
    EXPECT_TRUE(
        text.startsWith(QString::fromUtf8("Das Zertifikat des Servers ist nicht "
                                          "vertrauenswürdig.\n\nopc.tcp://plc:4840\n"
                                          "Subject: CN=plc\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(question.certificate.Fingerprint())));
  }
}

}  // namespace
