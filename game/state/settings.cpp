#include "game/state/settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/module_memory.h"
#include "game/state/file_lookup.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "platform/files/files.h"

namespace kv::game {
namespace {

constexpr const char* SETTINGS_NAME = "config.txt";
// Written here whichever root folder the read found: with the current folder
// at the game folder, the "Data" root folder and this path meet in one file.
constexpr const char* SETTINGS_SAVE_PATH = "Data/config.txt";

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What atoi gives, without its undefined overflow: the magnitude saturates.
int32_t ReadDecimal(const char* p)
{
    while (IsSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            magnitude = int64_t(INT32_MAX) + 1;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// What "%x" reads: blanks, a sign and a second "0x" are allowed; false when
// no digit follows, which leaves the decimal reading in place.
bool ReadHex(const char* p, int32_t* out)
{
    while (IsSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0)
        p += 2;
    if (HexDigit(*p) < 0)
        return false;
    uint64_t value = 0;
    for (int digit; (digit = HexDigit(*p)) >= 0; ++p) {
        value = value * 16 + uint64_t(digit);
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    const uint32_t bits = uint32_t(value);
    *out = int32_t(negative ? 0u - bits : bits);
    return true;
}

// Without this line a player whose game folder cannot be written would
// lose every change at the next start without a word.
int32_t NotSaved(ISystem* system, const char* reason)
{
    if (system)
        system->Log("The settings could not be saved: \"%s\" %s; the changed options hold until the game ends.",
                    files::FullPath(SETTINGS_SAVE_PATH).c_str(), reason);
    return 0;
}

// The document of "config.txt" found through the root folders, or null. The
// stream is released as soon as it is parsed; opened, when given, says
// whether it opened. A missing file is not opened: the line of the caller
// says what the game does without it.
IConfigNode* ParseSettingsDocument(IFileSystem* fileSystem, IConfig* config, bool* opened = nullptr)
{
    if (opened)
        *opened = false;
    if (!fileSystem || !config || !FileIsThere(fileSystem, SETTINGS_NAME))
        return nullptr;
    const CRef<IStream> stream(fileSystem->OpenFile(SETTINGS_NAME, OPEN_READ, 0, CACHE_BYPASS));
    if (opened)
        *opened = stream.Get() != nullptr;
    return stream ? config->Parse(stream.Get()) : nullptr;
}

// A player whose settings file is gone or damaged would otherwise see the
// default settings at start without a word, and learn of it only when OK on
// the options screen cannot save. The build stages the shipped file only
// into a game folder without one, so a damaged file must go first.
void TellDefaultSettings(ISystem* system, bool opened)
{
    const std::string path = files::FullPath(SETTINGS_SAVE_PATH);
    if (!opened && !files::Exists(path.c_str()))
        system->Log("The settings file \"%s\" is missing; the game runs with the default settings, and the next "
                    "\"bash tools/play.sh\" puts the shipped file back.",
                    path.c_str());
    else
        system->Log("The settings file \"%s\" %s; the game runs with the default settings. Delete it, and the next "
                    "\"bash tools/play.sh\" puts the shipped file back.",
                    path.c_str(), opened ? "is damaged" : "cannot be read");
}

// A window cannot be made at a size or depth of 0: a screen group or key the
// document lacks, or a 0 in it, opens the mode of a first start without one.
void ApplyDefaultMode(SSettings& settings)
{
    if (settings.width == 0)
        settings.width = DEFAULT_WIDTH;
    if (settings.height == 0)
        settings.height = DEFAULT_HEIGHT;
    if (settings.bitDepth == 0)
        settings.bitDepth = DEFAULT_BIT_DEPTH;
}

// The bits per pixel of a display mode's format; 0 for one the game does
// not know.
int32_t FormatBits(uint32_t format)
{
    switch (format) {
    case DISPLAY_FORMAT_X8R8G8B8:
        return 32;
    case DISPLAY_FORMAT_R5G6B5:
    case DISPLAY_FORMAT_X1R5G5B5:
        return 16;
    default:
        return 0;
    }
}

bool ModeFits(const SSettings& settings, const SDisplayMode* modes, uint32_t count)
{
    int64_t widest = 0, tallest = 0;
    bool depthListed = false;
    for (uint32_t i = 0; i < count; ++i) {
        widest = std::max<int64_t>(widest, modes[i].width);
        tallest = std::max<int64_t>(tallest, modes[i].height);
        depthListed = depthListed || FormatBits(modes[i].format) == settings.bitDepth;
    }
    return settings.width >= 1 && settings.width <= widest && settings.height >= 1 && settings.height <= tallest &&
           depthListed;
}

// The default mode in a window, for a mode the game cannot open.
void ApplyDefaultWindow(SSettings& settings)
{
    settings.width = DEFAULT_WIDTH;
    settings.height = DEFAULT_HEIGHT;
    settings.bitDepth = DEFAULT_BIT_DEPTH;
    settings.fullscreen = 0;
}

// "640 x 480, 800 x 600, 1024 x 768 and 1280 x 1024": the sizes the screens
// are laid out for.
std::string ScreenSizeList()
{
    std::string list;
    const size_t count = std::size(SCREEN_SIZES);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            list += i + 1 == count ? " and " : ", ";
        list += std::to_string(SCREEN_SIZES[i].width) + " x " + std::to_string(SCREEN_SIZES[i].height);
    }
    return list;
}

// Every key of the document's "config" element, and the detail root folder.
void ApplyDocument(SSettings& settings, IConfigNode* root, IFileSystem* fileSystem)
{
    if (CRef<IConfigNode> screen(root->FirstChild("screen")); screen) {
        ReadSettingInt(screen.Get(), "width", &settings.width);
        ReadSettingInt(screen.Get(), "height", &settings.height);
        ReadSettingInt(screen.Get(), "bitdepth", &settings.bitDepth);
        ReadSettingBool(screen.Get(), "fullscreen", &settings.fullscreen);
        // A screen group without "highdetail" selects the high-detail data.
        int32_t highDetail = 1;
        ReadSettingBool(screen.Get(), "highdetail", &highDetail);
        if (highDetail)
            settings.flags &= ~APP_FLAG_LOW_DETAIL;
        else
            settings.flags |= APP_FLAG_LOW_DETAIL;
        fileSystem->RemoveRootFolders("data/low");
        fileSystem->RemoveRootFolders("data/high");
        fileSystem->AddRootFolders(highDetail ? "data/high" : "data/low");
    }
    if (CRef<IConfigNode> sound(root->FirstChild("sound")); sound) {
        ReadSettingInt(sound.Get(), "FXVolume", &settings.effectVolume);
        ReadSettingInt(sound.Get(), "MusicVolume", &settings.musicVolume);
        ReadSettingText(sound.Get(), "MusicPath", &settings.musicFolder);
    }
}

} // namespace

int32_t ParseSettingInteger(const char* text)
{
    if (!text || !*text)
        return 0;
    int32_t value = ReadDecimal(text);
    if (strlen(text) > 2 && text[0] == '0' && text[1] == 'x')
        ReadHex(text + 2, &value);
    return value;
}

void ReadSettingInt(IConfigNode* parent, const char* key, int32_t* out)
{
    *out = 0;
    CRef<IConfigNode> element(parent->FirstChild(key));
    if (!element)
        return;
    char text[256];
    element->GetString("value", text, sizeof text, nullptr);
    *out = ParseSettingInteger(text);
}

void ReadSettingBool(IConfigNode* parent, const char* key, int32_t* out)
{
    CRef<IConfigNode> element(parent->FirstChild(key));
    if (element)
        *out = element->GetBool("value", 0) ? 1 : 0;
}

void ReadSettingText(IConfigNode* parent, const char* key, char** out)
{
    CRef<IConfigNode> element(parent->FirstChild(key));
    if (!element)
        return;
    char text[1024];
    element->GetString("value", text, sizeof text, nullptr);
    // The text of an earlier read is given back here; dropping the pointer
    // would lose the block at every engine restart.
    if (*out)
        ModuleMemory()->Free(*out);
    *out = nullptr;
    const size_t length = strlen(text);
    if (length == 0)
        return;
    char* copy = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length + 1)));
    if (copy)
        memcpy(copy, text, length + 1);
    *out = copy;
}

void WriteSettingInt(IConfigNode* parent, const char* key, int32_t value)
{
    CRef<IConfigNode> element(parent->FirstChild(key));
    if (element)
        element->SetInt("value", value);
}

void WriteSettingBool(IConfigNode* parent, const char* key, int32_t value)
{
    CRef<IConfigNode> element(parent->FirstChild(key));
    if (element)
        element->SetBool("value", value != 0);
}

void WriteSettingText(IConfigNode* parent, const char* key, const char* text)
{
    CRef<IConfigNode> element(parent->FirstChild(key));
    if (element)
        element->SetString("value", text);
}

void ReadConfig(SSettings& settings, IFileSystem* fileSystem, IConfig* config, ISystem* system)
{
    bool opened = false;
    CRef<IConfigNode> document(ParseSettingsDocument(fileSystem, config, &opened));
    CRef<IConfigNode> root(document ? document->FirstChild("config") : nullptr);
    if (root)
        ApplyDocument(settings, root.Get(), fileSystem);
    else if (system)
        TellDefaultSettings(system, opened);
    ApplyDefaultMode(settings);
}

void FitScreenMode(SSettings& settings, const SDisplayMode* modes, uint32_t count, ISystem* system)
{
    if (count != 0 && !ModeFits(settings, modes, count)) {
        if (system)
            system->Log("Screen mode %d x %d x %d is not one the display can show; the game opens %d x %d x %d in a "
                        "window.",
                        int(settings.width), int(settings.height), int(settings.bitDepth), int(DEFAULT_WIDTH),
                        int(DEFAULT_HEIGHT), int(DEFAULT_BIT_DEPTH));
        ApplyDefaultWindow(settings);
        return;
    }
    if (HasScreens(settings.width, settings.height))
        return;
    if (system)
        system->Log("Screen size %d x %d has no screens (the game has screens for the sizes %s); the game opens %d "
                    "x %d x %d in a window.",
                    int(settings.width), int(settings.height), ScreenSizeList().c_str(), int(DEFAULT_WIDTH),
                    int(DEFAULT_HEIGHT), int(DEFAULT_BIT_DEPTH));
    ApplyDefaultWindow(settings);
}

int32_t WriteConfig(const SSettings& settings, IFileSystem* fileSystem, IConfig* config, ISystem* system)
{
    CRef<IConfigNode> document(ParseSettingsDocument(fileSystem, config));
    if (!document)
        return NotSaved(system, "is missing or damaged");
    if (CRef<IConfigNode> root(document->FirstChild("config")); root) {
        if (CRef<IConfigNode> screen(root->FirstChild("screen")); screen) {
            WriteSettingInt(screen.Get(), "width", settings.width);
            WriteSettingInt(screen.Get(), "height", settings.height);
            WriteSettingInt(screen.Get(), "bitdepth", settings.bitDepth);
            WriteSettingBool(screen.Get(), "fullscreen", settings.fullscreen);
            WriteSettingBool(screen.Get(), "highdetail", (settings.flags & APP_FLAG_LOW_DETAIL) == 0);
        }
        if (CRef<IConfigNode> sound(root->FirstChild("sound")); sound) {
            WriteSettingInt(sound.Get(), "FXVolume", settings.effectVolume);
            WriteSettingInt(sound.Get(), "MusicVolume", settings.musicVolume);
            WriteSettingText(sound.Get(), "MusicPath", settings.musicFolder);
        }
    }
    // The text is made whole first and written at once: the file system
    // puts the file in place of the old one only when every byte reached the
    // disk, and each write is a trip to the disk.
    const CRef<IStream> text{ModuleMemory()->CreateMemoryStream(0, 4096, SETTINGS_NAME)};
    if (!text || !document->Save(text.Get()))
        return NotSaved(system, "could not be written whole");
    const int32_t size = text->GetSize();
    const CRef<IStream> stream{
        fileSystem->OpenFile(SETTINGS_SAVE_PATH, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, 0, CACHE_BYPASS)};
    if (!stream)
        return NotSaved(system, "cannot be written");
    if (size < 0 || (size > 0 && stream->Write(text->GetContent(), size) != size))
        return NotSaved(system, "could not be written whole");
    return 1;
}

} // namespace kv::game
