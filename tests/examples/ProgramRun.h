#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace dorvane::testing {

// How one run of a command-line program ended, with what it printed.
struct ProgramRun {
    bool exited = false;
    int status = -1;     // the exit status, or the signal that ended the program
    std::string output;  // standard output and error

    // Runs `program` with one argument, its output going to `outputFile`.
    static ProgramRun of(const std::string& program, const std::string& argument,
                         const std::filesystem::path& outputFile) {
        const std::string command =
            quoted(program) + " " + quoted(argument) + " >" + quoted(outputFile.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        ProgramRun run;
        run.exited = status != -1 && WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        std::ifstream in(outputFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        run.output = text.str();
        return run;
    }

    bool printed(const std::string& part) const { return output.find(part) != std::string::npos; }

private:
    static std::string quoted(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
};

}  // namespace dorvane::testing
