#pragma once
#include "core/PageScripts.h"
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
// first; when it cannot be deleted it stays). Then copies the page scripts that are missing from
// their installed copies (PageScripts::install), so a user's edited copy survives, and returns
// what the js folder holds. Throws FileCreateError naming the path and the reason.
PageScripts writeEmbeddedFiles(const Paths &paths);

} // namespace kelvora::core
