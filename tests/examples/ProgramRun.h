#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace dorvane::testing {

// What the file holds, byte for byte; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How one run of a command-line program ended, with what it printed.
struct ProgramRun {
    bool exited = false;
    int status = -1;     // the exit status, or the signal that ended the program
    std::string standardOutput;
    std::string standardError;
    std::string output;  // both, the standard output first

    // Runs `program` with one argument, its standard output going to
    // `outputFile` and its standard error beside it, to the same name with
    // ".err" appended.
    static ProgramRun of(const std::string& program, const std::string& argument,
                         const std::filesystem::path& outputFile) {
        const std::filesystem::path errorFile = outputFile.string() + ".err";
        const std::string command = quoted(program) + " " + quoted(argument) + " >" + quoted(outputFile.string()) +
                                    " 2>" + quoted(errorFile.string());
        const int status = std::system(command.c_str());
        ProgramRun run;
        run.exited = status != -1 && WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        run.standardOutput = readFile(outputFile);
        run.standardError = readFile(errorFile);
        run.output = run.standardOutput + run.standardError;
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

// The program stopped on a finding before it fitted anything: it exited with
// status 1 rather than aborting, said `finding`, and printed nothing of a fit
// (`fitSign`, a text it prints only once it fits).
inline void expectStoppedBeforeFitting(const ProgramRun& run, const std::string& finding, const std::string& fitSign) {
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(run.printed("terminate called")) << run.output;
    EXPECT_TRUE(run.printed(finding)) << run.output;
    EXPECT_FALSE(run.printed(fitSign)) << run.output;
}

}  // namespace dorvane::testing
