// The import child and its parent's side. The child loads the converter module, converts with it
// and exits with the outcome (ConvertOutcome), writing its progress on stdout and the converter's
// notes or a failure's line on stderr; the parent shows the progress, passes the notes on, and
// turns crashes, a stall and running out of memory into a line of its own. The first model's
// child is a fork started before the window (StartEarlyImport); later ones run this program again,
// since threads exist by then.
#include "viewer/Import.h"

#include "platform/Heap.h"
#include "platform/Process.h"
#include "platform/ProgramModule.h"
#include "tools/convert/ConvertEntry.h"
#include "viewer/EarlyImport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Removes a folder that an import made, with everything in it.
void RemoveImportFolder(const std::string& folder) {
    std::error_code error;
    if (!folder.empty())
        std::filesystem::remove_all(folder, error);
}

const char* const childFlag = "--import-child";
const char* const baseName = "model"; // the converted files: model.MES, model.KNX
const char* const linePrefix = "vorn-demo: ";
const char* const notePrefix = "vorn-demo: note: "; // a converter's note, passed on as it is

// The limits, which tests may lower: VORN_IMPORT_SECONDS (how long the child may go without
// progress) and VORN_IMPORT_MEMORY_MB.
double EnvironmentNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    char*       end = nullptr;
    double      value = text ? std::strtod(text, &end) : 0.0;
    return text && end != text && *end == '\0' && value > 0.0 ? value : fallback;
}

double QuietLimit() {
    return EnvironmentNumber("VORN_IMPORT_SECONDS", 60.0);
}

double MemoryLimitMegabytes() {
    return EnvironmentNumber("VORN_IMPORT_MEMORY_MB", 4096.0);
}

// An address-sanitized build reserves far more address space than it uses, so it runs unlimited.
uint64_t MemoryLimitBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 0;
#endif
#endif
    return static_cast<uint64_t>(MemoryLimitMegabytes() * 1024.0 * 1024.0);
}

bool StartsWith(const std::string& text, const char* start) {
    return text.compare(0, std::strlen(start), start) == 0;
}

// Calls line with each line of the child's output, without its ending.
template <typename Line> void EachLine(const std::string& output, Line line) {
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        line(output.substr(start, end - start));
        start = end + 1;
    }
}

// The last line other than a note that the child wrote with the program's prefix, without it;
// empty when there is none.
std::string LastLine(const std::string& output) {
    std::string found;
    EachLine(output, [&](const std::string& line) {
        if (StartsWith(line, linePrefix) && !StartsWith(line, notePrefix))
            found = line.substr(std::strlen(linePrefix));
    });
    return found;
}

// The converter's notes that the child wrote, each passed on to this program's stderr.
void PassNotes(const std::string& output) {
    EachLine(output, [](const std::string& line) {
        if (StartsWith(line, notePrefix))
            std::fprintf(stderr, "%s\n", line.c_str());
    });
}

// Writes a converter's note as one line: a control character in it (from a name in the model)
// becomes a space.
void PrintNote(const char* note, void*) {
    std::string line = note;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    std::fprintf(stderr, "%s%s\n", notePrefix, line.c_str());
}

// Writes the converter's progress on stdout, where the parent reads it (ChildLimits): a line
// "PERCENT STAGE" (PERCENT -1 when not known) whenever either changes. A child that writes no new
// line for the quiet limit is stopped.
void PrintProgress(const char* stage, float fraction, void*) {
    static std::string shownStage;
    static int         shownPercent = -2;
    int percent = fraction >= 0.0f ? static_cast<int>(std::min(fraction, 1.0f) * 100.0f) : -1;
    if (percent == shownPercent && shownStage == stage)
        return;
    shownStage = stage, shownPercent = percent;
    std::printf("%d %s\n", percent, stage);
    std::fflush(stdout);
}

std::string OutOfMemory(const std::string& model) {
    char limit[64];
    std::snprintf(limit, sizeof limit, "%g MB", MemoryLimitMegabytes());
    return model + ": the importer ran out of memory (limit " + limit + ")";
}

std::string Describe(const std::string& model, const ChildResult& result) {
    char limit[64];
    switch (result.outcome) {
    case ChildSignalled:
        return model + ": the importer crashed (" + result.signalName + ")";
    case ChildTimedOut:
    case ChildStalled:
        std::snprintf(limit, sizeof limit, "%g s", QuietLimit());
        return model + ": the importer made no progress for " + limit + " and was stopped";
    case ChildExited: {
        if (result.code == ConvertOutOfMemory)
            return OutOfMemory(model);
        std::string line = LastLine(result.errorOutput);
        return line.empty()
                   ? model + ": the importer failed (exit code " + std::to_string(result.code) + ")"
                   : line;
    }
    case ChildNotStarted:
        break;
    }
    return model + ": the importer could not be started: " + result.errorOutput;
}

// What a test asks of the child through VORN_TEST_IMPORT_CHILD: "crash", "hang", "hog" (use
// memory until the limit stops it) or "slow" (three seconds of progress before the real import);
// the real import otherwise.
void TestMisbehaviour() {
    const char* test = std::getenv("VORN_TEST_IMPORT_CHILD");
    if (!test)
        return;
    if (std::strcmp(test, "crash") == 0)
        std::raise(SIGSEGV);
    if (std::strcmp(test, "hang") == 0)
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    if (std::strcmp(test, "hog") == 0) { // at most 4 GiB where no limit stops it
        std::vector<std::vector<char>> blocks;
        for (int i = 0; i < 64; ++i)
            blocks.emplace_back(64 << 20, 1);
    }
    if (std::strcmp(test, "slow") == 0) {
        for (int step = 0; step < 15; ++step) {
            PrintProgress("reading the model", static_cast<float>(step) / 15.0f, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}

// The converted files of a child that ended; false with the line naming what went wrong, the
// folder then removed.
bool FinishImport(const std::string& model, const ChildResult& result, std::string* folder,
                  std::string* scene, std::string* animation, std::string* problem) {
    PassNotes(result.errorOutput);
    if (result.outcome != ChildExited || result.code != ConvertConverted) {
        *problem = Describe(model, result);
        RemoveImportFolder(*folder);
        folder->clear();
        return false;
    }
    *scene = (std::filesystem::path(*folder) / (std::string(baseName) + ".MES")).string();
    *animation = (std::filesystem::path(*folder) / (std::string(baseName) + ".KNX")).string();
    return true;
}

ChildLimits Limits() {
    ChildLimits limits;
    limits.memoryBytes = MemoryLimitBytes();
    limits.quietSeconds = QuietLimit(); // a large model may take minutes, so long as it goes on
    return limits;
}

// The model file's size; 0 when it cannot be had.
uint64_t FileSize(const std::string& model) {
    std::error_code error;
    uintmax_t       size = std::filesystem::file_size(model, error);
    return error ? 0 : uint64_t(size);
}

// Room for the converted files: a few times the model's size, which the scene and its textures
// seldom exceed.
uint64_t RoomFor(const std::string& model) {
    return FileSize(model) * 8 + (64u << 20);
}

const char* const moduleFile = "vorn-convert.so";

// The converter module: beside the program (a build tree), else where the installed program finds
// it; the first of those when neither exists, for the line that names it.
std::string ModulePath(const std::string& program) {
    namespace fs = std::filesystem;
    fs::path        folder = fs::path(program).parent_path();
    fs::path        beside = folder / moduleFile;
    std::error_code error;
    if (fs::exists(beside, error))
        return beside.string();
    fs::path installed = (folder / VORN_INSTALLED_MODULE_FOLDER / moduleFile).lexically_normal();
    return fs::exists(installed, error) ? installed.string() : beside.string();
}

// The module's entry point, or null with the line naming the module file and the system's reason.
ConvertModelFileFunction LoadConverter(const std::string& model, std::string* problem) {
    std::string program = ProgramPath();
    if (program.empty()) {
        *problem =
            model + ": the program's own path is unknown, so " + moduleFile + " cannot be found";
        return nullptr;
    }
    std::string path = ModulePath(program), why;
    void*       function = LoadModuleFunction(path, convertModelFileName, &why);
    if (function)
        return reinterpret_cast<ConvertModelFileFunction>(function);
    if (why.compare(0, path.size() + 2, path + ": ") == 0)
        why.erase(0, path.size() + 2); // the reason names the file already
    *problem = model + ": the converter module " + path + " cannot be loaded: " + why;
    return nullptr;
}

// The import child's whole work: loads the converter and converts; prints the converter's notes,
// or one line when that fails. The outcome (ConvertOutcome) is the exit code.
int Convert(const std::string& model, const std::string& folder, int32_t animationIndex) {
    std::string              problem;
    ConvertModelFileFunction convert = LoadConverter(model, &problem);
    int                      outcome = ConvertFailed;
    if (convert) {
        char why[8192] = "";
        try {
            TestMisbehaviour();
            outcome = convert(model.c_str(), folder.c_str(), baseName, animationIndex, PrintNote,
                              nullptr, PrintProgress, nullptr, why, sizeof why);
        } catch (const std::bad_alloc&) {
            outcome = ConvertOutOfMemory;
        }
        problem = why;
    }
    if (outcome == ConvertFailed)
        std::fprintf(stderr, "%s%s\n", linePrefix, problem.c_str());
    return outcome;
}

// The first model's import, started by fork before the window: the child converts at once,
// without loading the program again. Its outcome waits until ImportModel asks for that model;
// one never asked for is stopped and its folder removed at exit.
struct EarlyImport {
    bool         outstanding = false;
    std::string  model, folder;
    int32_t      animationIndex = 0;
    ChildLimits  limits;
    ChildProcess child;

    ~EarlyImport() {
        if (!outstanding)
            return;
        StopChildProcess(&child);
        RemoveImportFolder(folder);
    }
};

EarlyImport early;

int ConvertEarly(void*) {
    return Convert(early.model, early.folder, early.animationIndex);
}

} // namespace

void StartEarlyImport(const std::string& model, int32_t animationIndex) {
    if (early.outstanding)
        return;
    std::string problem;
    if (!MakePrivateFolder("vorn-demo-", RoomFor(model), &early.folder, &problem))
        return; // ImportModel tries again and names the reason
    early.model = model;
    early.animationIndex = animationIndex;
    early.limits = Limits();
    if (!StartChildFunction(ConvertEarly, nullptr, early.limits, &early.child, &problem)) {
        RemoveImportFolder(early.folder);
        early.folder.clear();
        return;
    }
    early.outstanding = true;
}

ModelImports::~ModelImports() {
    Clear();
}

void ModelImports::Clear() {
    Stop();
    for (const Kept& conversion : kept)
        RemoveImportFolder(conversion.folder);
    kept.clear();
}

// The first model's child, started before the window, is taken over when it converts this model;
// otherwise this program runs again as the child, since threads exist by now.
void ModelImports::Start(const std::string& model, int32_t animationIndex, bool fresh) {
    Stop();
    running.model = model, running.animationIndex = animationIndex;
    running.active = true;
    for (const Kept& conversion : kept)
        if (conversion.model == model && conversion.animationIndex == animationIndex && !fresh) {
            running.kept = running.ended = true;
            return;
        }
    if (early.outstanding && early.model == model && early.animationIndex == animationIndex) {
        running.early = true;
        running.child = early.child, running.limits = early.limits;
        running.folder = early.folder;
        early.outstanding = false;
        early.child = ChildProcess(), early.folder.clear();
        return;
    }
    std::string program = ProgramPath(), why;
    if (program.empty() ||
        !MakePrivateFolder("vorn-demo-", RoomFor(model), &running.folder, &why)) {
        running.problem =
            model + ": " + (program.empty() ? "the program's own path is unknown" : why);
        running.ended = true;
        return;
    }
    running.limits = Limits();
    if (!StartChildProcess(
            {program, childFlag, model, running.folder, std::to_string(animationIndex)},
            running.limits, &running.child, &why)) {
        running.problem = model + ": the importer could not be started: " + why;
        running.ended = true;
    }
}

bool ModelImports::Busy() {
    if (!running.active || running.ended)
        return false;
    running.ended = PollChildProcess(&running.child, running.limits, &running.result);
    return !running.ended;
}

void ModelImports::Wait() {
    if (!running.active || running.ended)
        return;
    if (running.early) {
        // While the child converts, the memory that loading the scene and drawing it the first
        // time take is readied a slice at a time: about three times the model's size, which the
        // scene and the driver's first frame use up.
        for (uint64_t readied = 0, wanted = 3 * FileSize(running.model);
             readied < wanted && !ChildProcessEnded(running.child);) {
            uint64_t slice = ReadyLargeHeap(4u << 20);
            if (slice == 0)
                break;
            readied += slice;
        }
    }
    WaitChildProcess(&running.child, running.limits, &running.result);
    running.ended = true;
}

bool ModelImports::Result(std::string* scene, std::string* animation, std::string* problem) {
    if (!running.active) {
        *problem = "no model is being converted";
        return false;
    }
    Wait();
    Conversion done = running;
    running = Conversion();
    auto found = kept.begin();
    while (found != kept.end() &&
           (found->model != done.model || found->animationIndex != done.animationIndex))
        ++found;
    if (done.kept) {
        *scene = found->scene, *animation = found->animation;
        return true;
    }
    if (!done.problem.empty()) {
        RemoveImportFolder(done.folder);
        *problem = done.problem;
        return false;
    }
    Kept conversion{done.model, done.folder, "", "", done.animationIndex};
    if (!FinishImport(done.model, done.result, &conversion.folder, &conversion.scene,
                      &conversion.animation, problem))
        return false;
    *scene = conversion.scene, *animation = conversion.animation;
    if (found != kept.end()) {
        RemoveImportFolder(found->folder); // its files were read when it was opened
        *found = conversion;
    } else {
        kept.push_back(conversion);
    }
    return true;
}

void ModelImports::Stop() {
    if (running.active && !running.kept) {
        if (!running.ended)
            StopChildProcess(&running.child);
        RemoveImportFolder(running.folder);
    }
    running = Conversion();
}

std::string ModelImports::Progress() const {
    if (!running.active || running.ended)
        return "";
    const std::string& line = running.child.progress; // "PERCENT STAGE"
    size_t             space = line.find(' ');
    if (space == std::string::npos)
        return "";
    int percent = std::atoi(line.c_str());
    return line.substr(space + 1) +
           (percent >= 0 && percent <= 100 ? " " + std::to_string(percent) + "%" : "");
}

double ModelImports::Seconds() const {
    return running.active && !running.ended ? ChildProcessSeconds(running.child) : 0.0;
}

bool ModelImports::Convert(const std::string& model, int32_t animationIndex, bool fresh,
                           std::string* scene, std::string* animation, std::string* problem) {
    Start(model, animationIndex, fresh);
    return Result(scene, animation, problem);
}

bool IsImportChild(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], childFlag) == 0;
}

int ImportChildMain(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "%susage: vorn-demo %s MODEL OUTDIR ANIM\n", linePrefix, childFlag);
        return ConvertBadArguments;
    }
    return Convert(argv[2], argv[3], static_cast<int32_t>(std::strtol(argv[4], nullptr, 10)));
}
