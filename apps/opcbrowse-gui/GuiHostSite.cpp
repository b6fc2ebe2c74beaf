// This file implements the desktop host's site.
#include "opcbrowse-gui/GuiHostSite.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "host/ConnectQuestions.h"
#include "host/HostTexts.h"
#include "opcbrowse-gui/Centred.h"

namespace gui {

using platform::MsgButtons;
using platform::MsgResult;

namespace {

QString Qt16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

MsgResult GuiHostSite::messageBox(const std::u16string& prompt, MsgButtons buttons,
                                  const std::u16string& title) {
  resources::Language language = resources::Language::Current();
  bool yesNo = buttons == MsgButtons::YesNo;
  // Once waiting is to stop, no box may block: the caller gets No, or OK where that is the only
  // answer.
  if (stopWaiting_) return yesNo ? MsgResult::No : MsgResult::OK;
  QMessageBox box(QMessageBox::NoIcon, Qt16(title), Qt16(prompt),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, window_);
  // Shows the prompt literally, even where it contains something that looks like rich text.
  box.setTextFormat(Qt::PlainText);
  if (yesNo) {
    box.button(QMessageBox::Yes)->setText(Qt16(host::ButtonText(MsgResult::Yes, language)));
    box.button(QMessageBox::No)->setText(Qt16(host::ButtonText(MsgResult::No, language)));
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.button(QMessageBox::Ok)->setText(Qt16(host::ButtonText(MsgResult::OK, language)));
    box.setDefaultButton(QMessageBox::Ok);
  }
  // Emitted before the box runs, because ExecCentred returns only after the box has been closed.
  Q_EMIT boxShown(box.windowTitle(), box.text());
  int chosen = ExecCentred(box, window_);
  // A box with only OK gives OK however it was closed; in the other case everything except Yes
  // counts as No.
  if (!yesNo) return MsgResult::OK;
  return chosen == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

opcua::TrustAnswer GuiHostSite::askTrust(const opcua::TrustQuestion& question) {
  resources::Language language = resources::Language::Current();
  QMessageBox box(QMessageBox::Warning, Qt16(host::TrustQuestionTitle(language)),
                  Qt16(host::TrustQuestionText(question, language)), QMessageBox::NoButton,
                  window_);
  box.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  for (const std::u16string& choice : host::TrustChoices(language)) {
    buttons.push_back(box.addButton(Qt16(choice), QMessageBox::ActionRole));
  }
  // The last choice is both the default and the answer to Esc or closing the box, so TrustChoices
  // must give at least one choice.
  box.setDefaultButton(static_cast<QPushButton*>(buttons.back()));
  box.setEscapeButton(buttons.back());
  ExecCentred(box, window_);
  // The button's position is the choice's index, so the buttons must keep the order of
  // TrustChoices, which TrustAnswerOf receives as a number.
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return host::TrustAnswerOf(static_cast<size_t>(chosen - buttons.begin()));
}

void GuiHostSite::processPendingMessages() {
  // update only queues a paint, which processEvents then carries out. User input is processed
  // there as well, so other handlers can run before this returns.
  if (view_) view_->update();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GuiHostSite::sleep(int milliseconds) {
  if (milliseconds <= 0 || stopWaiting_) return;
  QEventLoop wait;
  QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
  // Timers and paints go on during the wait, while clicks and keys stay queued until events are
  // next processed without this flag.
  wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void GuiHostSite::repaint() {
  // Paints before returning, unlike the queued update in processPendingMessages.
  if (view_) view_->repaint();
}

}  // namespace gui
