// The early import: one worker thread, its outcome kept until ImportModel takes it; an outcome
// never taken is waited for and its folder removed at exit.
#include "viewer/EarlyImport.h"

#include "viewer/Import.h"

#include <mutex>
#include <thread>

namespace {

thread_local bool onWorker = false; // ImportModel on the worker imports for real

struct Early {
    std::thread worker;
    bool        outstanding = false;
    std::string model;
    int32_t     animationIndex = 0;
    bool        imported = false;
    std::string folder, scene, animation, problem;

    ~Early() {
        if (!outstanding)
            return;
        worker.join();
        RemoveImportFolder(folder);
    }
};

Early      early;
std::mutex earlyMutex;

} // namespace

void StartEarlyImport(const std::string& model, int32_t animationIndex) {
    std::lock_guard<std::mutex> lock(earlyMutex);
    if (early.outstanding)
        return;
    early.outstanding = true;
    early.model = model;
    early.animationIndex = animationIndex;
    early.worker = std::thread([] {
        onWorker = true;
        early.imported = ImportModel(early.model, early.animationIndex, &early.folder, &early.scene,
                                     &early.animation, &early.problem);
    });
}

bool TakeEarlyImport(const std::string& model, int32_t animationIndex, std::string* folder,
                     std::string* scene, std::string* animation, std::string* problem,
                     bool* imported) {
    if (onWorker)
        return false;
    std::lock_guard<std::mutex> lock(earlyMutex);
    if (!early.outstanding || early.model != model || early.animationIndex != animationIndex)
        return false;
    early.worker.join();
    early.outstanding = false;
    *imported = early.imported;
    *folder = early.folder, *scene = early.scene, *animation = early.animation;
    *problem = early.problem;
    return true;
}
