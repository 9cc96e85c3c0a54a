// A model file written by a test and converted as vorn-tool converts it, for the tests that look
// at what the converter built (ConvertedScene) rather than at the files it wrote.
#pragma once

#include "support/TempFolder.h"
#include "tools/convert/ConvertModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The text written as name in folder and converted into folder/out; the scene built (empty when
// the conversion failed, which fails the test).
inline ConvertedScene Converted(const TempFolder& folder, const std::string& name,
                                const std::string& text) {
    std::ofstream(folder.File(name), std::ios::binary) << text;
    ConvertRequest request;
    request.input = folder.File(name);
    request.outFolder = folder.File("out");
    ConvertResult result;
    std::string   problem;
    EXPECT_TRUE(ConvertModel(request, &result, &problem)) << problem;
    return result.scene;
}
