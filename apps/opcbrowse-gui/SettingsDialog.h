// The dialog for the control's persisted properties.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include "control/OPCItemBrowser.h"
#include "opcbrowse-gui/WindowTexts.h"

namespace gui {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows the control's current values; the ProgID field offers the catalog's servers, the
  // endpoint field takes an OPC UA server's opc.tcp:// URL (a ProgID of its own form).
  SettingsDialog(const OPCItemBrowser& control, const WindowTexts& texts, QWidget* parent);

  // Gives the control the values of the fields through its interface (which checks them: a value
  // it refuses is its failure).
  void apply(OPCItemBrowser& control) const;

  QComboBox* progID() const { return progID_; }
  QLineEdit* endpoint() const { return endpoint_; }
  QComboBox* language() const { return language_; }

 private:
  QComboBox* progID_;
  QLineEdit* endpoint_;
  QLineEdit* computer_;
  QSpinBox* separator_;
  QComboBox* compare_;
  QCheckBox* showSystem_;
  QLineEdit* systemPrefix_;
  QCheckBox* replaceNames_;
  QComboBox* language_;
  QCheckBox* sorted_;
  QCheckBox* numeric_;
};

}  // namespace gui
