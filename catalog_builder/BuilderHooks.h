#pragma once
// Seams for tests: the builder's pause between retries, its file renames and a moment of compaction.
#include "catalog_builder/Export.h"

#include <QString>
#include <functional>

namespace vnbuilder {

using PauseFunction = std::function<void(int milliseconds)>;
// Renames `from` to `to`, replacing `to` in one step; false with a message on failure.
using RenameFunction = std::function<bool(const QString &from, const QString &to, QString *error)>;

// Called by compaction after it has left write-ahead logging, before it takes the writer lock.
using CompactionStepFunction = std::function<void()>;

// Empty restores the real behaviour.
VN_BUILDER_EXPORT void SetPauseFunction(PauseFunction f);
VN_BUILDER_EXPORT void SetRenameFunction(RenameFunction f);
VN_BUILDER_EXPORT void SetCompactionStepFunction(CompactionStepFunction f);

void Pause(int milliseconds);
bool RenameReplacing(const QString &from, const QString &to, QString *error);
// The real rename, whatever function is set.
VN_BUILDER_EXPORT bool SystemRename(const QString &from, const QString &to, QString *error);

} // namespace vnbuilder
