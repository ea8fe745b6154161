// The metadata request and the catalogue fetch that follows a usable reply.
#include "catalogue/WebInstallerData.h"

#include "catalogue/UserData.h"
#include "services/KQDownload.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQVersion.h"
#include "platform/foundation/Settings.h"

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Each encoded value fits a buffer of this size, terminator included; the rest is not sent.
const size_t encodedValueBuffer = 4096;

// Formats the application never offers, by key prefix.
const char* const withdrawnFormatPrefixes[] = {"audiosuite", "zz_unknown", "venue32", "rtas", "tdm"};

std::string encoded(const std::string& value)
{
    std::vector<char> buffer(encodedValueBuffer, '\0');
    // The limit leaves one zero byte of the buffer in reserve, so that it can be read back as a
    // terminated string.
    kq_urlencode(buffer.data(), value.c_str(), encodedValueBuffer - 1);
    return buffer.data();
}

bool beginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Any kind of entry, a dangling symbolic link included.
bool entryExists(const std::string& path)
{
    struct stat info
    {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

int WebInstallerData::getMetadata()
{
    metadataQueryRunning = true;
    products.clear();
    bundles.clear();
    formats.clear();
    vendors.clear();
    downloadLocations.clear();
    fileInfoMaps.clear();
    setProgress(0.0f);

    const UserData& user = UserData::instance();
    if (user.username.empty() || user.pass.empty())
        return metadataNoCredentials;

    // The credentials travel in the body only; nothing here logs the body or the request.
    std::string body;
    if (sendCredentials)
        body = "username=" + encoded(user.username) + "&password=" + encoded(user.pass);
    body += "&frameworkversion=5.2.0";
    body += "&version=" OV_VERSION;
    body += "&buildnumber=" OV_BUILD_NUMBER;
    body += "&protocolversion=1.2.1";

    KQDownload download(applicationSetting("OV_METADATA_HOST"), "/ov_installer_meta.html", "OV/Online Inst",
                        "application/x-www-form-urlencoded");
    download.setReplyLimit(largestReply);
    KQData reply;
    if (!download.getFile(&reply, nullptr, nullptr, 32768, 30, KQDownload::POST, body)) {
        setProgress(1.0f);
        return metadataNetworkFailure;
    }
    replyText.assign(reinterpret_cast<const char*>(reply.getPtr()), static_cast<size_t>(reply.getSize()));
    setProgress(0.3f);

    if (!decodeHTMLSpecialChars())
        return metadataUndecodable;
    const int result = parse();
    if (result != metadataComplete && result != metadataUpdateOffered)
        return result;
    if (downloadLocations.empty())
        return metadataUnusable;

    installationType = savedInstallationType;
    filter();
    // Cleared after the last change to `formats`: the settings writer reads them once it is clear.
    metadataQueryRunning = false;

    const size_t count = downloadLocations.size();
    bool lastFailed = false;
    for (size_t i = 0; i < count; ++i) {
        setProgress(0.3f + static_cast<float>(i) * (0.2f / static_cast<float>(count)));
        lastFailed = !fetchFileList(i);
    }
    if (lastFailed) {
        setProgress(1.0f);
        downloadLocations.clear();
        products.clear();
        vendors.clear();
        return metadataNetworkFailure;
    }
    atLeastTwoLocations = count > 1;
    atLeastThreeLocations = count > 2;

    updateProductList();
    queryAvailablePackages();
    if (entryExists(getLocalJsonPath()))
        loadUpdatedPackages();
    else
        queryUpdatedPackages();
    setProgress(1.0f);

    int32_t aaxDsp = -1;
    for (const Format& format : formats) {
        if (beginsWith(format.key, "aaxdsp")) {
            aaxDsp = format.id;
            break;
        }
    }
    for (Product& product : products) {
        product.hasAaxDsp = false;
        for (const int32_t id : product.formatIds)
            product.hasAaxDsp = product.hasAaxDsp || id == aaxDsp;
    }
    return result;
}

void WebInstallerData::filter()
{
    // Goes backwards so that an erase shifts only formats already checked. `i` stays one above the
    // index, which lets the unsigned counter stop at 0.
    for (size_t i = formats.size(); i > 0; --i) {
        for (const char* prefix : withdrawnFormatPrefixes) {
            if (beginsWith(formats[i - 1].key, prefix)) {
                formats.erase(formats.begin() + static_cast<std::ptrdiff_t>(i - 1));
                // After the erase, position i - 1 holds another format or lies past the end, so
                // the remaining prefixes must not be tested against it.
                break;
            }
        }
    }
}
