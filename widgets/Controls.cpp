/*
 * Builds named form controls that their Qt parent, when given, owns and deletes, and ties a label
 * to its control for access keys and screen readers.
 */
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

QString SpokenText(const QString &labelText)
{
    QString out;
    out.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        if (labelText.at(i) == QLatin1Char('&')) {
            // A doubled ampersand stands for a literal one and a single one is dropped, so "R&&D
            // &Name:" ends up as "R&D Name".
            if (i + 1 < labelText.size() && labelText.at(i + 1) == QLatin1Char('&'))
                out.append(labelText.at(++i));
            continue;
        }
        out.append(labelText.at(i));
    }
    out = out.trimmed();
    // One colon at most goes; the second trim then clears a space before it, as in "Size :".
    if (out.endsWith(QLatin1Char(':')))
        out.chop(1);
    return out.trimmed();
}

void NameByLabel(QLabel *label, QWidget *control)
{
    // Neither pointer may be null.
    label->setBuddy(control);
    // The name is computed once, so a later change of the label's text needs another call.
    control->setAccessibleName(SpokenText(label->text()));
}
