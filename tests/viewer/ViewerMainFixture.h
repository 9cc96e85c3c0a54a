// The fixture of the tests that run the whole viewer (ViewerMain: window, application, message
// loop, teardown) on the fake platform and the recording fake driver.
#pragma once

#include "AppFixture.h"
#include "viewer/ViewerEntry.h"

#include <string>
#include <vector>

class ViewerMainFixture : public AppFixture {
protected:
    // ViewerMain on the arguments after the program's name: its exit code, with what it wrote on
    // stderr in err.
    int Run(std::vector<std::string> args, std::string* err) {
        args.insert(args.begin(), "vorn-demo");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        testing::internal::CaptureStderr();
        int code = ViewerMain(nullptr, static_cast<int>(argv.size()), argv.data());
        *err = testing::internal::GetCapturedStderr();
        return code;
    }
};
