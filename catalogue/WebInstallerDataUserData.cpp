// The user settings file "ov.info": the settings record as a short XML-like text, enciphered
// with RC4 under the settings key.
#include "catalogue/WebInstallerData.h"

#include "catalogue/KQXMLNode.h"
#include "catalogue/KQXMLSection.h"
#include "catalogue/UserData.h"
#include "base/KQCrypto.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Saves and restores the user settings as a small tagged text, enciphered as a whole. Export
// collects the shared user record and the format checkboxes into the text, enciphers it and swaps
// the file in; import deciphers, then reads the elements in the same order. Both sides must
// therefore agree on element order and on the version numbers. Import also copies the installation
// type and platform into the installer's own fields, while the saved filter mask reaches the
// checkboxes by a separate call once the formats are there.
const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr size_t settingsKeyLength = 32;

// Exactly 64 hexadecimal digits: a shorter text decodes to fewer bytes, a longer one does not fit.
bool decodeKey(const char* hex, uint8_t (&key)[settingsKeyLength])
{
    return KQCrypto::decodeHex(hex, key, settingsKeyLength) == settingsKeyLength;
}

// The key comes from the build (OV_SETTINGS_KEY, 64 hexadecimal digits); the environment
// variable of the same name replaces it for tests. A malformed value gives no key, and the file
// is then neither read nor written rather than enciphered under some other key.
bool settingsKey(uint8_t (&key)[settingsKeyLength])
{
    const char* overridden = std::getenv("OV_SETTINGS_KEY");
    // An empty variable counts as not set. A malformed one does not fall back to the key of the
    // build.
    if (overridden != nullptr && overridden[0] != '\0')
        return decodeKey(overridden, key);
    return decodeKey(OV_SETTINGS_KEY, key);
}

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

std::string element(const char* indent, const char* tag, const std::string& value)
{
    return std::string(indent) + "<" + tag + ">" + value + "</" + tag + ">\n";
}

} // namespace

bool WebInstallerData::exportUserdata()
{
    UserData& user = UserData::instance();
    // Read once: a catalogue worker kept past close may clear it meanwhile.
    const bool queryRunning = metadataQueryRunning;
    if (!queryRunning && !formats.empty()) {
        uint32_t mask = 0;
        for (size_t i = 0; i < formats.size(); ++i) {
            if (formats[i].selected)
                mask |= 1u << (i % 32);
        }
        user.filterBy = static_cast<int>(mask);
    }
    const int type = queryRunning ? savedInstallationType : user.installationType.load();

    std::string text = "<xml>\n";
    text += "\t<version>\n";
    text += element("\t\t", "maj", "1");
    text += element("\t\t", "min", "4");
    text += element("\t\t", "rev", "0");
    text += "\t</version>\n";
    text += element("\t", "agreement", yesNo(user.agreement));
    text += element("\t", "username", user.username);
    text += element("\t", "savePass", yesNo(user.savePass));
    text += element("\t", "pass", user.savePass ? user.pass : std::string());
    text += element("\t", "vstpath", user.vstpath);
    text += element("\t", "stayLoggedIn", yesNo(user.stayLoggedIn));
    text += element("\t", "installationType", std::to_string(type));
    text += element("\t", "platform", std::to_string(user.platform));
    text += element("\t", "filterBy", std::to_string(user.filterBy));
    text += element("\t", "vst32path", user.vst32path);
    text += "</xml>\n";

    uint8_t key[settingsKeyLength];
    if (!settingsKey(key))
        return true;
    std::string cipher = text;
    KQCrypto::rc4(key, settingsKeyLength, reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
    // A file that cannot be written is skipped; the next start reads the previous one. It holds
    // the password and is readable by its owner only.
    kq_replacefile(KQWIDataHelper::getUserXMLFilename(), cipher.data(), cipher.size(), 0600);
    return true;
}

// Returns true only for a complete file, and settingsValid holds the same answer. After a false
// return the fields read before the gap have already been changed.
bool WebInstallerData::importUserdata()
{
    UserData& user = UserData::instance();
    uint8_t key[settingsKeyLength];
    KQData file;
    std::string text;
    if (settingsKey(key) && file.read(KQWIDataHelper::getUserXMLFilename().c_str(), 0)) {
        // RC4 is its own inverse, so the call that enciphered the text also deciphers it.
        KQCrypto::rc4(key, settingsKeyLength, file.getPtr(), file.getSize());
        const char* characters = reinterpret_cast<const char*>(file.getPtr());
        // The text ends at the first zero byte or at the end of the file; the bound matters
        // because the file need not hold a terminator.
        text.assign(characters, strnlen(characters, file.getSize()));
    }

    KQXMLSection document(text, "\t\n\r", xmlHeader);
    KQXMLNode node;
    if (!document.getSection("xml", &node)) {
        settingsValid = false;
        return false;
    }
    KQXMLSection settings(node, "\t\n\r", xmlHeader);

    // -1 marks a part that was not found; it cannot equal the expected numbers, so the agreement
    // below is then refused.
    int maj = -1;
    int min = -1;
    int rev = -1;
    bool versionComplete = true;
    if (settings.getSection("version", &node)) {
        KQXMLSection version(node, "\t\n\r", xmlHeader);
        const bool hasMaj = version.getSection("maj", &node);
        maj = hasMaj ? node.getInt() : -1;
        const bool hasMin = version.getSection("min", &node);
        min = hasMin ? node.getInt() : -1;
        const bool hasRev = version.getSection("rev", &node);
        rev = hasRev ? node.getInt() : -1;
        versionComplete = hasMaj && hasMin && hasRev;
    }

    // Strictly in this order; reading stops at the first missing element and the fields after
    // it keep their values.
    const bool complete = [&] {
        if (!settings.getSection("agreement", &node))
            return false;
        // An agreement given to another version of the application must be given again.
        user.agreement = node.getBool() && maj == 1 && min == 4 && rev == 0;
        if (!settings.getSection("username", &node))
            return false;
        user.username = node.getString();
        if (!settings.getSection("savePass", &node))
            return false;
        user.savePass = node.getBool();
        if (!settings.getSection("pass", &node))
            return false;
        user.pass = node.getString();
        if (!settings.getSection("vstpath", &node))
            return false;
        user.vstpath = node.getString();
        if (!settings.getSection("stayLoggedIn", &node))
            return false;
        user.stayLoggedIn = node.getBool();
        if (!settings.getSection("installationType", &node))
            return false;
        user.installationType = node.getInt();
        installationType = user.installationType;
        // Kept apart so that an export during a metadata query can still write the type the user
        // had saved.
        savedInstallationType = user.installationType;
        if (!settings.getSection("platform", &node))
            return false;
        user.platform = node.getInt();
        // getInstalledPaths uses this platform to choose the root folder, so an import should come
        // before a scan.
        destinationPlatform = user.platform;
        if (!settings.getSection("filterBy", &node))
            return false;
        user.filterBy = node.getInt();
        if (!settings.getSection("vst32path", &node))
            return false;
        user.vst32path = node.getString();
        return true;
    }();
    // A password is dropped from memory whenever the record says not to keep it, even if the file
    // contained one.
    if (!user.savePass)
        user.pass.clear();

    settingsValid = complete && versionComplete;
    return settingsValid;
}

void WebInstallerData::userData2FilterByCheckboxes(CheckboxTick showTick)
{
    const uint32_t mask = static_cast<uint32_t>(UserData::instance().filterBy);
    for (size_t i = 0; i < formats.size(); ++i) {
        formats[i].selected = (mask >> (i % 32)) & 1u;
        if (showTick != nullptr)
            showTick(formats[i].checkbox, formats[i].selected);
    }
}
