#pragma once
// What a catalogue read or change returns: the value, or the error text for the caller to
// log and show.
#include <QString>

namespace catalog {

template <typename T>
struct Outcome {
    T value{};
    QString error;  // empty on success

    bool ok() const { return error.isEmpty(); }
};

// A change that gives nothing back but whether it failed, and why.
template <>
struct Outcome<void> {
    QString error;  // empty on success

    bool ok() const { return error.isEmpty(); }
};

} // namespace catalog
