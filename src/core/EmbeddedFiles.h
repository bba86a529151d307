#pragma once
#include "core/Paths.h"

#include <QString>

#include <stdexcept>

namespace kelvora::core {

/// A file of the program's own that could not be written at start.
class FileCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the Data, Web and Web/js folders when missing. A folder that cannot be created is
// not reported; whatever needs it fails later.
void createFolders(const Paths &paths);

// Writes the files the program carries: the help file at every start (an old copy is deleted
// first; when it cannot be deleted it stays), the two page scripts only when missing, so a
// user's edited copy survives. Throws FileCreateError naming the path and the reason.
void writeEmbeddedFiles(const Paths &paths);

} // namespace kelvora::core
