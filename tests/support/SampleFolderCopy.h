// A private copy of the sample folder that the build writes (VORN_SAMPLE_DIR, which the test
// executable defines), for the tests that run vorn-demo on the sample.
#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

// The sample folder copied into a new temporary folder, removed with everything in it; a copy
// that fails fails the test.
class SampleFolderCopy : public TempFolder {
public:
    explicit SampleFolderCopy(const std::string& prefix = "vorn-sample") : TempFolder(prefix) {
        if (path.empty())
            return;
        std::error_code error;
        std::filesystem::copy(VORN_SAMPLE_DIR, path, error);
        if (error)
            ADD_FAILURE() << "the sample folder " << VORN_SAMPLE_DIR
                          << " could not be copied: " << error.message();
    }
};
