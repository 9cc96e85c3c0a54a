// A private copy of the sample that the build writes (VORN_SAMPLE_DIR, which the test executable
// defines), for the tests that run vorn-demo on the sample. Only the sample's own files are
// copied, by name (SampleFileNames, from vorn-tool's sample writer): whatever else lies in the
// build's sample folder, a screenshot saved there with the viewer's S key say, stays behind.
#pragma once

#include "support/TempFolder.h"
#include "tools/Sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

// The sample's files copied into a new temporary folder, removed with everything in it; a copy
// that fails fails the test.
class SampleFolderCopy : public TempFolder {
public:
    explicit SampleFolderCopy(const std::string& prefix = "vorn-sample") : TempFolder(prefix) {
        if (path.empty())
            return;
        for (const std::string& name : SampleFileNames()) {
            std::error_code error;
            std::filesystem::copy_file(std::string(VORN_SAMPLE_DIR) + "/" + name, File(name),
                                       error);
            if (error)
                ADD_FAILURE() << "the sample file " << VORN_SAMPLE_DIR << "/" << name
                              << " could not be copied: " << error.message();
        }
    }
};
