/*
 * Finds the folder for the user's own parser definitions, checks whether an id can name a file,
 * and builds the text of a new definition. It also decides which file to edit for a definition and
 * copies a project's definitions into another folder. editableDefinitionPath uses isInsideFolder
 * to choose between editing in place and copying into the user folder. carryParserDefinitions
 * lists what both folders find and reads each needed definition through readRegularFile. It then
 * writes the missing ones with writeFileAtomically under a name from freeCopyName, and reports
 * each definition it leaves out as a line of text.
 */
#include "gui/shell/ParserDefinitionFiles.h"

#include "config/AtomicFile.h"
#include "config/FileReadError.h"
#include "config/ParserDefinitions.h"
#include "config/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// Only ASCII is accepted: every byte of a multi-byte UTF-8 character is 0x80 or above and fails
// each test.
bool isIdCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string tomlString(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// Returns a copy of the first definition with that id, so when two share an id the earlier one in
// the list wins.
std::optional<ParserDefinitions::ParserDefinition> definitionNamed(
    const std::vector<ParserDefinitions::ParserDefinition>& definitions, const std::string& id) {
    const auto found = std::find_if(definitions.begin(), definitions.end(),
                                    [&id](const ParserDefinitions::ParserDefinition& definition) { return definition.id == id; });
    if (found == definitions.end()) return std::nullopt;
    return *found;
}

// The content of a definition file, or nothing when it cannot be read.
std::optional<std::string> definitionText(const fs::path& file) {
    try {
        // A file that cannot be read as a regular file gives no text; callers report it or compare
        // it as different.
        return readRegularFile(file.string());
    } catch (const FileReadError&) {
        return std::nullopt;
    }
}

// A definition that goes along, with its text as read.
struct Carried {
    ParserDefinitions::ParserDefinition definition;
    std::string text;
};

// The first name under `formats` that holds nothing, for a copy of the
// definition: its own file name, and for one that names its id, then the id
// (when it can name a file) and names numbered after it (two.toml,
// two-2.toml ...): the id, not the file name, is what the project and the
// search find it by.
std::optional<fs::path> freeCopyName(const ParserDefinitions::ParserDefinition& definition, const fs::path& formats) {
    std::error_code error;
    const auto holdsNothing = [&error](const fs::path& candidate) {
        // symlink_status is used so that a link, even one whose target is gone, still counts as
        // taking the name.
        return !fs::exists(fs::symlink_status(candidate, error));
    };
    const fs::path own = formats / definition.path.filename();
    if (holdsNothing(own)) return own;
    // Such a definition cannot be renamed, because renaming it would change its id.
    if (definition.idFromFileName) return std::nullopt;
    // The id is the base when it can name a file; otherwise the file's stem is used. For example,
    // id "two" read from a/one.toml, with formats/one.toml taken, tries formats/two.toml, then
    // two-2.toml and two-3.toml.
    const std::string base = parserIdProblem(definition.id).empty() ? definition.id : definition.path.stem().string();
    // The loop ends only when a free name is found; number 1 adds no suffix.
    for (unsigned number = 1;; ++number) {
        const std::string numbered = number == 1 ? std::string() : "-" + std::to_string(number);
        const fs::path candidate = formats / (base + numbered + ".toml");
        if (holdsNothing(candidate)) return candidate;
    }
}

}  // namespace

fs::path userParserDefinitionDir() {
    // APPDATA counts when it is set at all, while XDG_CONFIG_HOME and HOME must also be non-empty.
    const bool hasUserFolder = std::getenv("APPDATA") || (std::getenv("XDG_CONFIG_HOME") && *std::getenv("XDG_CONFIG_HOME")) ||
                               (std::getenv("HOME") && *std::getenv("HOME"));
    if (hasUserFolder) return ParserDefinitions::searchDirectories().front();
    // A current folder that is gone leaves the name relative: creating a
    // definition there then fails with a message.
    std::error_code error;
    const fs::path current = fs::current_path(error);
    return error ? fs::path("formats") : current / "formats";
}

std::string parserIdProblem(const std::string& id) {
    if (id.empty()) return "The parser id is empty.";
    if (id.front() == '.') return "The parser id must not start with \".\".";
    // The check runs byte by byte, so letters outside ASCII are refused.
    for (unsigned char c : id)
        if (!isIdCharacter(c)) return "The parser id may only hold letters, digits, \"-\", \"_\" and \".\".";
    return {};
}

std::string parserDefinitionTemplate(const std::string& id, const std::string& name) {
    // An empty name falls back to the id, so the name line is never an empty string.
    const std::string shownName = name.empty() ? id : name;
    return "id = " + tomlString(id) + "\n"
           "name = " + tomlString(shownName) + "\n"
           "version = \"1.0\"\n"
           "description = \"\"\n"
           "\n"
           "[data]\n"
           "layout = \"pairs\"\n"
           "start_mode = \"label\"\n"
           "start_value = \"channel counts\"\n"
           "separator = \"whitespace\"\n"
           "channel_column = 0\n"
           "counts_column = 1\n"
           "stop_on_blank = false\n"
           "stop_on_non_numeric = true\n"
           "end_marker = \"\"\n"
           "\n"
           "[time.real]\n"
           "source = \"line_label\"\n"
           "label = \"Real time\"\n"
           "unit = \"s\"\n"
           "\n"
           "[time.live]\n"
           "source = \"line_label\"\n"
           "label = \"Live time\"\n"
           "unit = \"s\"\n";
}

bool isInsideFolder(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so a file not
    // yet made can still be placed. Any error answers "not inside", which makes
    // editableDefinitionPath make a copy.
    const fs::path canonicalPath = fs::weakly_canonical(fs::absolute(path), error);
    if (error) return false;
    const fs::path canonicalFolder = fs::weakly_canonical(fs::absolute(folder), error);
    if (error) return false;
    // Paths are compared component by component, not as text, so "/a/formats2/x" does not count as
    // lying in "/a/formats".
    auto p = canonicalPath.begin();
    for (auto f = canonicalFolder.begin(); f != canonicalFolder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == canonicalPath.end() || *p != *f) return false;
    }
    // The path needs at least one component beyond the folder, so the folder itself is not inside
    // itself.
    return p != canonicalPath.end();
}

fs::path editableDefinitionPath(const fs::path& definition, const fs::path& userFolder) {
    if (isInsideFolder(definition, userFolder)) return definition;
    std::error_code error;
    // An error here is ignored; a folder that cannot be made shows up as the write below failing,
    // which returns the definition itself.
    fs::create_directories(userFolder, error);
    const fs::path copy = userFolder / fs::absolute(definition).filename();
    // A file of that name is reused as it stands and never overwritten, even when its content
    // differs.
    if (fs::exists(copy, error)) return copy;
    // Read through the regular-file check, as every definition is: a FIFO
    // swapped in for the definition must not block the window.
    try {
        // An empty result from writeFileAtomically means the write succeeded.
        if (writeFileAtomically(copy.string(), readRegularFile(definition.string())).empty()) return copy;
    } catch (const FileReadError&) {
    }
    return definition;
}

CarriedDefinitions carryParserDefinitions(const std::vector<std::string>& ids, const fs::path& from, const fs::path& to) {
    CarriedDefinitions carried;
    std::error_code error;
    // Only when both paths name one existing folder is there nothing to carry. A `to` that does
    // not exist yet sets the error, and the carry goes on.
    if (fs::equivalent(from, to, error)) return carried;
    const std::vector<ParserDefinitions::ParserDefinition> used = ParserDefinitions::listInstalledFrom(from);
    const std::vector<ParserDefinitions::ParserDefinition> there = ParserDefinitions::listInstalledFrom(to);
    const fs::path formats = to / "formats";
    std::vector<std::string> done;
    std::vector<Carried> going;
    for (const std::string& id : ids) {
        // An id that appears more than once in `ids` is handled once.
        if (std::find(done.begin(), done.end(), id) != done.end()) continue;
        done.push_back(id);
        const std::optional<ParserDefinitions::ParserDefinition> definition = definitionNamed(used, id);
        // An id that `from` does not find is skipped without a line in notCarried.
        if (!definition) continue;
        std::optional<std::string> text = definitionText(definition->path);
        if (!text) {
            carried.notCarried.push_back("The parser definition " + id + " (" + definition->path.string() +
                                         ") could not be read.");
            continue;
        }
        if (const std::optional<ParserDefinitions::ParserDefinition> found = definitionNamed(there, id)) {
            // The same file, or identical bytes, needs no copy. A found file that cannot be read
            // compares unequal and is reported as a conflict.
            if (fs::equivalent(found->path, definition->path, error) || definitionText(found->path) == text) continue;
            carried.notCarried.push_back("The parser definition " + id + " found from " + to.string() + " is " +
                                         found->path.string() + ", not " + definition->path.string() +
                                         ": it is left as it is, and the project read from there uses it.");
            continue;
        }
        going.push_back({*definition, std::move(*text)});
    }
    // A definition whose id is its file name needs that name: it is copied
    // before those that name their id, which take another name where theirs
    // is taken (two definitions of one file name, from two folders).
    std::stable_partition(going.begin(), going.end(),
                          [](const Carried& copy) { return copy.definition.idFromFileName; });
    for (const Carried& copy : going) {
        const std::string& id = copy.definition.id;
        // The folder is checked again for every copy, because an earlier copy may have created it.
        const fs::file_status folder = fs::symlink_status(formats, error);
        if (fs::is_symlink(folder)) {
            carried.notCarried.push_back(formats.string() + " is a link: the parser definition " + id +
                                         " is not written through it.");
            continue;
        }
        // create_directory makes only the last level, so `to` itself must already exist.
        if (!fs::exists(folder) && !fs::create_directory(formats, error)) {
            carried.notCarried.push_back("The parser definition " + id + " could not be copied: " + formats.string() +
                                         " could not be made: " + error.message() + ".");
            continue;
        }
        const std::optional<fs::path> target = freeCopyName(copy.definition, formats);
        // No name is free only for a definition whose id is its file name and whose file name is
        // taken.
        if (!target) {
            carried.notCarried.push_back("The parser definition " + id + " was not copied: " +
                                         (formats / copy.definition.path.filename()).string() +
                                         " exists, and is not replaced; the definition names no id, so its file "
                                         "name is its id.");
            continue;
        }
        const std::string failure = writeFileAtomically(target->string(), copy.text);
        if (!failure.empty()) {
            carried.notCarried.push_back("The parser definition " + id + " could not be copied to " + target->string() +
                                         ": " + failure);
            continue;
        }
        // Only written files are listed; definitions already present in `to` appear in neither
        // list.
        carried.copied.push_back(*target);
    }
    return carried;
}

}  // namespace dorvane
