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
