#pragma once

#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace dorvane::testing {

// What the file holds, byte for byte; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Replaces the first `from` in the file with `to`; fails the test when the
// file holds no `from`.
inline void replaceInFile(const std::filesystem::path& path, const std::string& from, const std::string& to) {
    std::string text = readFile(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    writeFile(path, text.replace(at, from.size(), to));
}

// Cuts a project's sample list down to `samples`: a few points show what a
// fit of the whole list does, in a fraction of the time.
inline void keepSamples(const std::filesystem::path& project, const std::vector<std::string>& samples) {
    std::string list = "Sample_list = [";
    for (const std::string& sample : samples) list += "\"" + sample + "\", ";
    list += "]";
    const std::string text = readFile(project);
    const std::regex sampleList("Sample_list = \\[[^\\]]*\\]");
    const std::regex sampleCount("Number_of_samples = [0-9]+");
    ASSERT_TRUE(std::regex_search(text, sampleList)) << project;
    ASSERT_TRUE(std::regex_search(text, sampleCount)) << project;
    writeFile(project, std::regex_replace(std::regex_replace(text, sampleList, list), sampleCount,
                                          "Number_of_samples = " + std::to_string(samples.size())));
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
        ProgramRun run = withOutput(program, argument, ">" + quoted(outputFile.string()),
                                    outputFile.string() + ".err");
        run.standardOutput = readFile(outputFile);
        run.output = run.standardOutput + run.standardError;
        return run;
    }

    // Runs `program` with one argument, its standard output going where the
    // shell's redirection `output` sends it (">/dev/full", ">&-"), its
    // standard error to `errorFile`. What standard output received is not
    // read back.
    static ProgramRun withOutput(const std::string& program, const std::string& argument, const std::string& output,
                                 const std::filesystem::path& errorFile) {
        const std::string command =
            quoted(program) + " " + quoted(argument) + " " + output + " 2>" + quoted(errorFile.string());
        const int status = std::system(command.c_str());
        ProgramRun run;
        run.exited = status != -1 && WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        run.standardError = readFile(errorFile);
        run.output = run.standardError;
        // In a sanitizer build a fault the program runs into is reported, and
        // its exit status may still be the one a test expects.
        EXPECT_FALSE(run.printed("Sanitizer") || run.printed("runtime error:")) << run.output;
        return run;
    }

    bool printed(const std::string& part) const { return output.find(part) != std::string::npos; }

    // The last line of the standard output, without its line end.
    std::string lastLine() const {
        std::string text = standardOutput;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const std::size_t start = text.rfind('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }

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

// Runs `program` with its report sent to a full disk and to a closed
// standard output, on the argument `prepare` makes in a scratch folder of
// its own: each run fails, and standard error says why.
inline void expectAnUnwritableReportFailsTheRun(
    const std::string& program, const std::function<std::string(const std::filesystem::path& scratch)>& prepare) {
    const struct {
        const char* output;
        const char* reason;
    } cases[] = {{">/dev/full", "No space left on device"}, {">&-", "it is closed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        ScratchFolder scratch;
        const std::string argument = prepare(scratch.path());
        const ProgramRun run = ProgramRun::withOutput(program, argument, c.output, scratch.path() / "errors.txt");
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(run.printed("The report could not be written to standard output: " + std::string(c.reason) +
                                ".\n"))
            << run.output;
    }
}

}  // namespace dorvane::testing
