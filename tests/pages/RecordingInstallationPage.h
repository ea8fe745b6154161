#pragma once

#include "pages/KQWIPageInstallation.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// An installation page that records every status post and every installation it asks of the
// helper. With `answer` set it answers the installations itself, and the helper is never asked.
class RecordingInstallationPage : public KQWIPageInstallation
{
public:
    struct Installation
    {
        std::string path;
        std::string name;
        std::string root;
        int size;
        int64_t offset;
    };
    using Answer = std::function<bool(const Installation&)>;

    using KQWIPageInstallation::KQWIPageInstallation;

    void updateStatus(const InstallationStatus& record) override
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            posts.push_back(record);
        }
        if (onPost)
            onPost(record);
        KQWIPageInstallation::updateStatus(record);
    }

    std::vector<InstallationStatus> recordedPosts()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return posts;
    }

    // What the worker asked for, in order; only read once the worker has ended.
    std::vector<Installation> installations;
    Answer answer;
    // The last reason kept for the failure page.
    std::vector<std::string> failureTexts;
    // Runs on the worker's thread after each post is recorded.
    std::function<void(const InstallationStatus&)> onPost;

protected:
    void connectHelper() override
    {
        if (!answer)
            KQWIPageInstallation::connectHelper();
    }

    bool installPackage(const std::string& path, const std::string& name, const std::string& root, int size,
                        int64_t offset) override
    {
        const Installation asked{path, name, root, size, offset};
        installations.push_back(asked);
        return answer ? answer(asked) : KQWIPageInstallation::installPackage(path, name, root, size, offset);
    }

    void keepFailureTexts(const std::string& title, const std::string& detail) override
    {
        failureTexts = {title, detail};
        if (!answer)
            KQWIPageInstallation::keepFailureTexts(title, detail);
    }

private:
    std::mutex mutex;
    std::vector<InstallationStatus> posts;
};
