#pragma once
// The controls every window makes by name: tests and the captions find each by its objectName.
#include "widgets/Export.h"

#include <QAnyStringView>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

VN_WIDGETS_EXPORT QLabel *MakeLabel(QWidget *parent, QAnyStringView name, const QString &text = QString());
VN_WIDGETS_EXPORT QLineEdit *MakeLine(QWidget *parent, QAnyStringView name);
VN_WIDGETS_EXPORT QComboBox *MakeCombo(QWidget *parent, QAnyStringView name);
VN_WIDGETS_EXPORT QPushButton *MakeButton(QWidget *parent, QAnyStringView name, const QString &text = QString());

// A label's text as a screen reader says it: without the '&' of its access key ("&&" is one
// '&') and without a closing colon ("Date &Due" is "Date Due", "Category:" is "Category").
VN_WIDGETS_EXPORT QString SpokenText(const QString &labelText);
// Makes the label that shows for the control its buddy (its access key reaches the control)
// and names the control after it: a list is named by its own name alone, not by a label.
// Called again when the label's text changes.
VN_WIDGETS_EXPORT void NameByLabel(QLabel *label, QWidget *control);
