#pragma once
// Titles and names in the order a person expects them: accents with their base letter, case
// ignored, texts alike so (only case or accents apart) by their code points.
#include <QStringList>

namespace vntest {

inline QStringList InPersonOrder()
{
    return {QString(),
            QStringLiteral("1984"),
            QStringLiteral("Ærø"),
            QStringLiteral("Äpfel"),
            QStringLiteral("apple"),
            QStringLiteral("e\u0301te"),  // an accent of its own after the letter
            QStringLiteral("Été"),
            QStringLiteral("eve"),
            QStringLiteral("Ève"),
            QStringLiteral("Łódź"),
            QStringLiteral("Okami"),
            QStringLiteral("okami"),
            QStringLiteral("Ōkami"),
            QStringLiteral("Strasse"),
            QStringLiteral("Straße"),
            QStringLiteral("Strauss"),
            QStringLiteral("The Godfather"),
            QStringLiteral("Zorro"),
            QStringLiteral("Ｚｏｒｒｏ"),  // full-width letters
            QStringLiteral("Ωmega"),
            QStringLiteral("😀 smile")};
}

// The same, each non-empty one once, in an order far from it (as a catalogue may hold them).
inline QStringList StoredOrder()
{
    const QStringList sorted = InPersonOrder().mid(1);
    QStringList out;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        out << sorted.at((i * 7 + 3) % sorted.size());
    return out;
}

}  // namespace vntest
