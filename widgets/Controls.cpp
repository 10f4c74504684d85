#include "widgets/Controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <typename T>
T *named(T *w, QAnyStringView name)
{
    w->setObjectName(name.toString());
    return w;
}

} // namespace

QLabel *MakeLabel(QWidget *parent, QAnyStringView name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit *MakeLine(QWidget *parent, QAnyStringView name)
{
    return named(new QLineEdit(parent), name);
}

QComboBox *MakeCombo(QWidget *parent, QAnyStringView name)
{
    return named(new QComboBox(parent), name);
}

QPushButton *MakeButton(QWidget *parent, QAnyStringView name, const QString &text)
{
    return named(new QPushButton(text, parent), name);
}
