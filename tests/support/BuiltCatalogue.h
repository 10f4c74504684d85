#pragma once
// The catalogue start-up makes in an empty application folder, for fixtures that need one
// as it stands and do not test the building itself.
#include "catalog_builder/CFormat.h"
#include "tests/support/TestEnv.h"

namespace vntest {

// What start-up does: CreateDB(false), then CreateDBStruct; in the application folder when
// `folder` is empty. True when the tables were created and nothing failed.
inline bool BuildCatalogue(const QString &folder = QString())
{
    CFormat f(folder);
    f.CreateDB(false);
    return f.CreateDBStruct();
}

// BuildCatalogue(folder), by copying a catalogue the builder made once per build of the test
// program (its run log lines included; the change counter's generation, drawn when a catalogue
// is made, is the same in every copy); built for real where the copy cannot be used.
inline bool CopyBuiltCatalogue(const QString &folder)
{
    return CopyTemplate(QStringLiteral("catalogue"), [] { return BuildCatalogue(); }, folder) || BuildCatalogue(folder);
}

} // namespace vntest
