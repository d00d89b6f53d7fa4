#pragma once

// The files behind the parser-definition manager: where the user's own
// definitions live, which ids can name a file, the template of a new
// definition, and the copy that is edited instead of a definition that lies
// outside the user's folder.

#include <filesystem>
#include <string>

namespace dorvane {

// "Dorvane/formats" in the user's configuration folder (the first folder the
// definition search looks in), or "formats" in the current folder when there
// is no user folder. Not created here.
std::filesystem::path userParserDefinitionDir();

// Why an id cannot name a definition file, or an empty text when it can. An
// id becomes a file name, so only letters, digits, "-", "_" and "." are
// allowed, and it must not start with "." (no hidden files, no "..").
std::string parserIdProblem(const std::string& id);

// The text of a new definition; the name falls back to the id. Both are
// written as TOML strings, so any id gives a valid file.
std::string parserDefinitionTemplate(const std::string& id, const std::string& name);

// Whether `path` lies inside `folder`, decided on canonical paths (links and
// ".." resolved), not on the spelling of the two paths.
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The file to edit for a definition: the definition itself when it lies in
// the user folder; otherwise its copy there, made now unless a file of that
// name exists already (which is then edited and never overwritten). When the
// copy cannot be made, the definition itself.
std::filesystem::path editableDefinitionPath(const std::filesystem::path& definition, const std::filesystem::path& userFolder);

}  // namespace dorvane
