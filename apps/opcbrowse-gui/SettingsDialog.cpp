// This file implements the settings dialog.
#include "opcbrowse-gui/SettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>

#include "automation/ServerFolders.h"
#include "automation/UaAddressing.h"

namespace gui {

namespace {

// Fills a form from the control's properties on construction and writes the fields back only when
// apply is called. OK and Cancel merely close the dialog with a result, so the caller has to call
// apply after it was accepted. The control's single ProgID property is spread over two fields
// here, and apply joins them again.
QString Qt16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

SettingsDialog::SettingsDialog(const OPCItemBrowser& c, const WindowTexts& t, QWidget* parent)
    : QDialog(parent),
      progID_(new QComboBox(this)),
      endpoint_(new QLineEdit(this)),
      computer_(new QLineEdit(Qt16(c.get_ComputerName()), this)),
      separator_(new QSpinBox(this)),
      compare_(new QComboBox(this)),
      showSystem_(new QCheckBox(this)),
      systemPrefix_(new QLineEdit(Qt16(c.get_SystemItemInitString()), this)),
      replaceNames_(new QCheckBox(this)),
      language_(new QComboBox(this)),
      sorted_(new QCheckBox(this)),
      numeric_(new QCheckBox(this)) {
  // The menu text doubles as the title, without its mnemonic and dots: "S&ettings..." becomes
  // "Settings".
  setWindowTitle(QString(t.settings).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
  progID_->setEditable(true);
  for (const automation::ServerFile& file :
       automation::ListServerFiles(automation::DefaultServerFolders())) {
    progID_->addItem(Qt16(file.progID));
  }
  // Only what is in effect is shown: a URL leaves the ProgID field empty.
  std::u16string progID = c.get_OPCServerProgID();
  bool url = automation::IsUaUrl(progID);
  // Adding the first entry to an empty combo box selects it; -1 undoes that, so a ProgID outside
  // the list, or none, is not shown as the first server.
  progID_->setCurrentIndex(-1);
  progID_->setCurrentText(url ? QString() : Qt16(progID));
  endpoint_->setText(url ? Qt16(progID) : QString());
  endpoint_->setPlaceholderText(QStringLiteral("opc.tcp://host:4840/path"));
  // The range comes before the value, because a spin box starts with 0 to 99 and would clamp a
  // code such as 124 to 99. It also keeps the int16_t cast in apply free of loss.
  separator_->setRange(INT16_MIN, INT16_MAX);
  separator_->setValue(c.get_Separator());
  // Each entry carries its enum value as item data, which apply reads back; the index set below
  // depends on the order of these two calls.
  compare_->addItem(t.compareID, int(eItemID));
  compare_->addItem(t.compareName, int(eItemName));
  compare_->setCurrentIndex(c.get_CompareField() == eItemName ? 1 : 0);
  // Compared with VARIANT_FALSE, as VARIANT_TRUE is -1 and not 1.
  showSystem_->setChecked(c.get_ShowSystemItems() != VARIANT_FALSE);
  replaceNames_->setChecked(c.get_ReplaceItemName() != VARIANT_FALSE);
  language_->addItem(t.german, int(eLGerman));
  language_->addItem(t.english, int(eLEnglish));
  language_->setCurrentIndex(c.get_Language() == eLEnglish ? 1 : 0);
  sorted_->setChecked(c.get_Sorted() != VARIANT_FALSE);
  numeric_->setChecked(c.get_TypeAccessNumeric() != VARIANT_FALSE);

  auto* form = new QFormLayout(this);
  form->addRow(t.server, progID_);
  form->addRow(t.endpoint, endpoint_);
  form->addRow(t.computer, computer_);
  form->addRow(t.separator, separator_);
  form->addRow(t.compareField, compare_);
  form->addRow(t.showSystem, showSystem_);
  form->addRow(t.systemPrefix, systemPrefix_);
  form->addRow(t.replaceNames, replaceNames_);
  form->addRow(t.languageLabel, language_);
  form->addRow(t.sorted, sorted_);
  form->addRow(t.numeric, numeric_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

void SettingsDialog::apply(OPCItemBrowser& c) const {
  auto flag = [](const QCheckBox* box) { return box->isChecked() ? VARIANT_TRUE : VARIANT_FALSE; };
  QString endpoint = endpoint_->text().trimmed();
  // A filled endpoint field wins over the ProgID field; one holding only blanks counts as empty
  // after trimming.
  QString progID = endpoint.isEmpty() ? progID_->currentText().trimmed() : endpoint;
  // The setters run in turn, so one that throws ends apply with the earlier properties already
  // set.
  c.put_OPCServerProgID(progID.toStdU16String());
  c.put_ComputerName(computer_->text().trimmed().toStdU16String());
  c.put_Separator(int16_t(separator_->value()));
  c.put_CompareField(compare_->currentData().toInt());
  c.put_ShowSystemItems(flag(showSystem_));
  // Not trimmed, unlike the other text fields: blanks at either end stay part of the prefix.
  c.put_SystemItemInitString(systemPrefix_->text().toStdU16String());
  c.put_ReplaceItemName(flag(replaceNames_));
  c.put_Language(language_->currentData().toInt());
  c.put_Sorted(flag(sorted_));
  c.put_TypeAccessNumeric(flag(numeric_));
}

}  // namespace gui
