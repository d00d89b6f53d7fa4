#pragma once

// The files behind the parser-definition manager: where the user's own
// definitions live, which ids can name a file, the template of a new
// definition, and the copy that is edited instead of a definition that lies
// outside the user's folder.

#include <filesystem>
#include <string>
#include <vector>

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

// What carrying a project's parser definitions into another folder did.
struct CarriedDefinitions {
    std::vector<std::filesystem::path> copied;  // the copies made
    std::vector<std::string> notCarried;        // why a definition was not, one line each
};

// A project saved from folder `from` into folder `to` reads its spectra from
// there with the definitions `ids` name, as it read them from `from`: each
// that `from` finds and `to` does not is copied into "formats" of `to`
// under its file name, or, when a file holds that name (two definitions of
// one file name from two folders, or the user's own file), under the first
// free name after its id (two.toml, two-2.toml ...) when it names its id,
// by which the search finds it. A file already there is never replaced,
// nothing is written through a link (a "formats" that is a link takes no
// copy), an id that `to` finds in another file with other content is left
// to that file, and a definition whose id is its file name takes no other
// name; each of these is named in notCarried.
CarriedDefinitions carryParserDefinitions(const std::vector<std::string>& ids, const std::filesystem::path& from,
                                          const std::filesystem::path& to);

}  // namespace dorvane
