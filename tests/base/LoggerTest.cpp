#include "base/Logger.h"

#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

TEST(LoggerTest, StartsOffAndNeedsBothNames)
{
    TempRoot root;
    // Only the last folder level is created by the logger, so its parent has to be there already.
    fs::create_directories(root.home() + "/Library/Logs");
    Logger logger;
    EXPECT_EQ("OV", logger.prefix);
    EXPECT_FALSE(logger.enabled);
    logger.log(Logger::LOG_INFO, "dropped");
    EXPECT_FALSE(fs::exists(root.home() + "/Library/Logs/OV"));

    logger.appName = "OV-Kitloom";
    logger.createLogPath();
    // The version is still empty, so logging stays off and no path is set.
    EXPECT_FALSE(logger.enabled);
    EXPECT_TRUE(logger.logPath.empty());
    logger.version = "1.4.0.23724";
    logger.createLogPath();
    EXPECT_TRUE(logger.enabled);
    EXPECT_EQ(root.home() + "/Library/Logs/OV/OV-Kitloom.log", logger.logPath);
    EXPECT_TRUE(fs::is_directory(root.home() + "/Library/Logs/OV"));
}

TEST(LoggerTest, WritesLinesInTheFixedFormat)
{
    TempRoot root;
    fs::create_directories(root.home() + "/Library/Logs");
    Logger logger;
    logger.version = "1.4.0.23724";
    logger.appName = "app";
    logger.createLogPath();
    logger.log(Logger::LOG_INFO, "first");
    logger.log(static_cast<Logger::logStatus>(5), "two\nlines");
    logger.log(Logger::LOG_ERROR, "last");

    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    const std::regex expected("1\\.4\\.0\\.23724 " + stamp
                              + " INFO first \n"
                                "1\\.4\\.0\\.23724 "
                              + stamp
                              + " ERROR two\nlines \n"
                                "1\\.4\\.0\\.23724 "
                              + stamp + " ERROR last \n");
    const std::string content = readText(logger.logPath);
    EXPECT_TRUE(std::regex_match(content, expected)) << content;
}

TEST(LoggerTest, StartsAfreshAboveOneMebibyte)
{
    TempRoot root;
    const std::string folder = root.home() + "/Library/Logs/OV";
    fs::create_directories(folder);
    for (uintmax_t size : {1048576u, 1048577u}) {
        SCOPED_TRACE(size);
        const std::string path = folder + "/app.log";
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        Logger logger;
        logger.appName = "app";
        logger.version = "v";
        logger.createLogPath();
        EXPECT_EQ(size == 1048576u, fs::exists(path));
        logger.log(Logger::LOG_INFO, "next");
        const std::string content = readText(path);
        if (size == 1048576u)
            EXPECT_EQ(std::string(size, 'x'), content.substr(0, size));
        else
            EXPECT_EQ("v ", content.substr(0, 2));
        EXPECT_EQ(" INFO next \n", content.substr(content.size() - 12));
    }
}

TEST(LoggerTest, MissingLogsFolderDropsLinesWhileEnabled)
{
    TempRoot root;
    Logger logger;
    logger.appName = "app";
    logger.version = "v";
    logger.createLogPath();
    // Enabled says only that both names were set. Without the parent folder each line is dropped
    // silently and no folder is created.
    EXPECT_TRUE(logger.enabled);
    logger.log(Logger::LOG_INFO, "dropped");
    EXPECT_FALSE(fs::exists(root.home() + "/Library"));
}

TEST(LoggerTest, OneInstancePerProcess)
{
    EXPECT_EQ(Logger::getInstance(), Logger::getInstance());
    EXPECT_EQ("OV", Logger::getInstance()->prefix);
}
