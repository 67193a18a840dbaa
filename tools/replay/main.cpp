// replay <game folder> <script> <record file> [width height]
//
// Writes an input record file for the game's --replay from a readable
// script, so that a scripted play-through survives changes of the screens'
// layout: pointer moves name a control of a screen file, and the control's
// place is taken from the staged screen file itself, laid out by the game's
// own widget code.
//
// Script lines ('#' starts a comment):
//   screen <MM|LS|OP|CR|IG>   the screen file the following clicks name
//   click <control>           the pointer to the control's centre, then the
//                             left button pressed and let go
//   move <dx> <dy>            the mouse moved by so many pixels in one frame;
//                             the pointer stops at the screen's edges
//   key <name>                a key pressed and let go (Up, Down, Left,
//                             Right, Escape, Return, Space, Backspace,
//                             F1-F5, A-Z)
//   wait <frames>             frames without input; a script may not run
//                             past the last frame a record file holds
//   mark <name>               prints "<name> <frame>": the frame a captured
//                             picture of this point of the script has
//
// The marks are printed once the record file is written; a failure prints
// what failed and why on stderr, and no marks.
//
// The record file is written by the input module's own writer, as the input
// system saves a recording.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_loader.h"
#include "core/module_memory.h"
#include "game/screens/screen_folder.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IConfig.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "kv/Ref.h"
#include "kv/ScreenRect.h"
#include "kv/Types.h"
#include "platform/files/files.h"
#include "plugins/input/record_file.h"
#include "tools/replay/key_names.h"

namespace {

struct SRecord {
    uint32_t frame;
    SInputEvent event;
};

// The engine as the game starts it, enough to read and lay out screen files.
class CStagedScreens {
public:
    CStagedScreens(const std::string& gameFolder, int32_t width, int32_t height)
        : m_width(width), m_rect{0, 0, width, height}
    {
        if (!m_core.Open((gameFolder + "/Plugins/base.kv").c_str()))
            return;
        m_system.Reset(m_core.CreateSystem(2));
        if (!m_system)
            return;
        m_memory = static_cast<IMemory*>(m_system->GetInterface(kv::FourCC("IMEM"), 1));
        kv::SetModuleMemory(m_memory);
        m_files.Reset(static_cast<IFileSystem*>(m_system->GetInterface(kv::FourCC("FSYS"), 1)));
        if (!m_files)
            return;
        for (const char* folder : {"/Plugins", "/Data"}) {
            std::string path = gameFolder + folder;
            m_files->AddRootFolders(path.data());
        }
        m_config.Reset(static_cast<IConfig*>(m_system->GetInterface(kv::FourCC("ICFG"), 3)));
        if (m_config)
            m_desktop = new kv::CWidgetDesktop(&m_rect, nullptr, nullptr, nullptr);
    }

    ~CStagedScreens()
    {
        Close();
        if (m_desktop)
            m_desktop->Destroy(1);
    }

    bool Ready() const { return m_desktop != nullptr; }

    // The bytes of the record file the input module writes for the records,
    // oldest first.
    std::string RecordFile(const std::vector<SRecord>& records) const
    {
        const kv::CRef<IStream> stream(m_memory->CreateMemoryStream(0, 4096, "record"));
        if (!stream)
            return {};
        kv::input::WriteRecordTag(stream.Get());
        for (auto record = records.rbegin(); record != records.rend(); ++record)
            kv::input::WriteRecord(stream.Get(), record->frame, record->event);
        return std::string(static_cast<const char*>(stream->GetContent()), size_t(stream->GetSize()));
    }

    bool Load(const std::string& screen)
    {
        Close();
        const std::string path = kv::game::ScreenFolder(m_width) + screen + ".xml";
        m_screen = kv::LoadScreenFile(m_desktop, m_files.Get(), m_config.Get(), path.c_str());
        if (m_screen)
            m_screen->Attach(m_desktop);
        return m_screen != nullptr;
    }

    // The centre of the named control on the screen, in pixels.
    bool Centre(const std::string& name, int32_t* x, int32_t* y) const
    {
        kv::CWidget* control = m_screen ? m_screen->FindByName(name.c_str()) : nullptr;
        if (!control)
            return false;
        int32_t left = 0, top = 0;
        kv::CWidget::LocalToScreen(control, &left, &top);
        *x = left + control->GetWidth() / 2;
        *y = top + control->GetHeight() / 2;
        return true;
    }

private:
    void Close()
    {
        if (!m_screen)
            return;
        m_screen->Detach(m_desktop);
        m_screen->Destroy(1);
        m_screen = nullptr;
    }

    int32_t m_width;
    SScreenRect m_rect;
    kv::CCoreLibrary m_core;
    // Released after the desktop, the configuration reader first, while the
    // core library is still loaded.
    kv::CRef<ISystem> m_system;
    IMemory* m_memory = nullptr;
    kv::CRef<IFileSystem> m_files;
    kv::CRef<IConfig> m_config;
    kv::CWidgetDesktop* m_desktop = nullptr;
    kv::CScreenWidget* m_screen = nullptr;
};

// The records and marks of a script, as its commands are followed. The
// input system's frames count from 1; the pointer starts at the screen's
// top-left corner and, as the game holds it, stays on the screen, so a
// click after an overshoot starts from the edge the player sees the arrow
// at.
class CScriptRecorder {
public:
    CScriptRecorder(CStagedScreens& screens, int32_t width, int32_t height)
        : m_screens(screens), m_width(width), m_height(height)
    {
    }

    const std::vector<SRecord>& Records() const { return m_records; }
    const std::string& Marks() const { return m_marks; }

    // Follows one command; what is wrong with it, or empty.
    std::string Follow(const std::string& command, std::istringstream& words)
    {
        std::string argument;
        words >> argument;
        std::string failure;
        if (command == "screen")
            failure = Screen(argument);
        else if (command == "click")
            failure = Click(argument);
        else if (command == "move")
            failure = Move(argument, words);
        else if (command == "key")
            failure = Key(argument);
        else if (command == "wait")
            failure = Wait(argument);
        else if (command == "mark")
            m_marks += argument + " " + std::to_string(m_frame) + "\n";
        else
            failure = "unknown command " + command;
        // The game refuses a record with an event past this frame.
        if (failure.empty() && m_frame > kv::input::MAX_RECORD_FRAME)
            failure = "the script runs past frame " + std::to_string(kv::input::MAX_RECORD_FRAME) +
                      ", the last a record file may hold";
        return failure;
    }

private:
    void Event(uint32_t type, int32_t value)
    {
        SInputEvent recorded{};
        recorded.type = type;
        recorded.value = value;
        m_records.push_back({m_frame, recorded});
    }

    static int32_t OnScreen(int64_t position, int32_t size)
    {
        return int32_t(position < 0 ? 0 : position >= size ? size - 1 : position);
    }

    std::string Screen(const std::string& name)
    {
        if (!m_screens.Load(name))
            return "no screen file " + name + " for width " + std::to_string(m_width);
        return {};
    }

    std::string Click(const std::string& control)
    {
        int32_t x = 0, y = 0;
        if (!m_screens.Centre(control, &x, &y))
            return "the screen has no control " + control;
        if (x != m_cursorX)
            Event(x > m_cursorX ? EVENT_AXIS_X_INC : EVENT_AXIS_X_DEC, x - m_cursorX);
        if (y != m_cursorY)
            Event(y > m_cursorY ? EVENT_AXIS_Y_INC : EVENT_AXIS_Y_DEC, y - m_cursorY);
        m_cursorX = x;
        m_cursorY = y;
        ++m_frame;
        Event(EVENT_PRESSED, BUTTON_0);
        ++m_frame;
        Event(EVENT_RELEASED, BUTTON_0);
        m_frame += 2;
        return {};
    }

    std::string Move(const std::string& first, std::istringstream& words)
    {
        std::string second;
        words >> second;
        char* end = nullptr;
        const long dx = strtol(first.c_str(), &end, 10);
        const bool dxRead = !first.empty() && *end == '\0';
        const long dy = strtol(second.c_str(), &end, 10);
        if (!dxRead || second.empty() || *end != '\0' || dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN ||
            dy > INT32_MAX)
            return "move needs two whole numbers of pixels";
        if (dx != 0)
            Event(dx > 0 ? EVENT_AXIS_X_INC : EVENT_AXIS_X_DEC, int32_t(dx));
        if (dy != 0)
            Event(dy > 0 ? EVENT_AXIS_Y_INC : EVENT_AXIS_Y_DEC, int32_t(dy));
        m_cursorX = OnScreen(int64_t(m_cursorX) + dx, m_width);
        m_cursorY = OnScreen(int64_t(m_cursorY) + dy, m_height);
        ++m_frame;
        return {};
    }

    std::string Key(const std::string& name)
    {
        const int32_t code = kv::replay::KeyByName(name);
        if (code < 0)
            return "unknown key " + name;
        Event(EVENT_PRESSED, code);
        ++m_frame;
        Event(EVENT_RELEASED, code);
        m_frame += 2;
        return {};
    }

    std::string Wait(const std::string& count)
    {
        char* end = nullptr;
        const long long frames = strtoll(count.c_str(), &end, 10);
        if (count.empty() || *end != '\0' || frames <= 0)
            return "wait needs a whole number of frames";
        // A longer wait runs past the last frame in any case.
        const int64_t last = int64_t(kv::input::MAX_RECORD_FRAME);
        m_frame += uint32_t(frames < last ? frames : last + 1);
        return {};
    }

    CStagedScreens& m_screens;
    int32_t m_width;
    int32_t m_height;
    std::vector<SRecord> m_records;
    std::string m_marks;
    uint32_t m_frame = 1;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
};

// Follows every line of the script; false, with the line that cannot be
// followed and why on stderr, at the first that cannot.
bool ReadScript(const char* path, CScriptRecorder& recorder)
{
    std::ifstream script(path);
    if (!script) {
        fprintf(stderr, "replay: %s does not open\n", path);
        return false;
    }
    std::string line;
    for (int lineNumber = 1; std::getline(script, line); ++lineNumber) {
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#')
            continue;
        const std::string failure = recorder.Follow(command, words);
        if (!failure.empty()) {
            fprintf(stderr, "replay: %s line %d: %s\n", path, lineNumber, failure.c_str());
            return false;
        }
    }
    return true;
}

// Why the record file's name takes no file of the tool's own.
std::string WhyNotWritable(const char* path)
{
    struct stat target;
    if (lstat(path, &target) != 0) {
        if (errno != ENOENT)
            return strerror(errno);
        // Nothing stands there: the folder takes no new file.
        std::string folder = path;
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
        return access(folder.c_str(), W_OK | X_OK) != 0 ? strerror(errno) : "it cannot be made";
    }
    if (S_ISLNK(target.st_mode))
        return "it is a link";
    if (S_ISDIR(target.st_mode))
        return strerror(EISDIR);
    if (!S_ISREG(target.st_mode))
        return "it is no regular file";
    if (target.st_nlink != 1)
        return "the file has another name too";
    return access(path, W_OK) != 0 ? strerror(errno) : "it does not open";
}

// Writes the record file whole, as the game writes its log: only into a
// regular file of one name, never through a link nor into a FIFO or a
// device. False, with the file and why on stderr, when it cannot be,
// leaving no cut record behind.
bool WriteRecordFile(const char* path, const std::string& bytes)
{
    const auto cannotWrite = [path](const std::string& why) {
        fprintf(stderr, "replay: the record file %s cannot be written: %s\n", path, why.c_str());
        return false;
    };
    const kv::files::FileHandle out = kv::files::CreateOwnFile(path);
    if (out == kv::files::INVALID_FILE)
        return cannotWrite(WhyNotWritable(path));
    errno = 0;
    bool written = kv::files::WriteFile(out, bytes.data(), bytes.size()) == int64_t(bytes.size());
    std::string why = written ? "" : strerror(errno ? errno : EIO);
    // A full disk may show only when the bytes reach it.
    if (written && !kv::files::SyncFile(out)) {
        written = false;
        why = strerror(errno);
    }
    kv::files::CloseFile(out);
    if (!written) {
        // A cut record would replay a play-through that stops half-way.
        remove(path);
        return cannotWrite(why);
    }
    return true;
}

// The marks go to a file the play-through tests read.
bool PrintMarks(const std::string& marks)
{
    if (fputs(marks.c_str(), stdout) == EOF || fflush(stdout) != 0) {
        fprintf(stderr, "replay: the marks cannot be printed: %s\n", strerror(errno));
        return false;
    }
    return true;
}

} // namespace

namespace {

// On stderr with status 2 after a command line the tool does not take; on
// stdout with status 0 when --help or -h asks for it.
int Usage(FILE* out)
{
    fprintf(out, "usage: replay <game folder> <script> <record file> [width height]\n");
    return out == stdout ? 0 : 2;
}

// A width or height: a whole number of pixels above 0, written in digits
// alone; false, with a line on stderr, for any other text.
bool ReadSize(const char* what, const char* text, int32_t* size)
{
    int64_t value = 0;
    const char* digit = text;
    for (; *digit >= '0' && *digit <= '9' && value <= INT32_MAX; ++digit)
        value = value * 10 + (*digit - '0');
    if (digit == text || *digit || value < 1 || value > INT32_MAX) {
        fprintf(stderr, "replay: the %s %s is not a whole number of pixels above 0\n", what, text);
        return false;
    }
    *size = int32_t(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the record's write, which is named, rather
    // than ending the tool with a record cut short.
    kv::files::FailWritesPastTheSizeLimit();
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
        return Usage(stdout);
    if (argc != 4 && argc != 6)
        return Usage(stderr);
    int32_t width = 800, height = 600;
    if (argc == 6 && (!ReadSize("width", argv[4], &width) || !ReadSize("height", argv[5], &height)))
        return 2;
    CStagedScreens screens(argv[1], width, height);
    if (!screens.Ready()) {
        fprintf(stderr, "replay: the game folder %s does not start the engine\n", argv[1]);
        return 1;
    }
    CScriptRecorder recorder(screens, width, height);
    if (!ReadScript(argv[2], recorder))
        return 1;
    const std::string bytes = screens.RecordFile(recorder.Records());
    if (bytes.empty()) {
        fprintf(stderr, "replay: no memory for the record file\n");
        return 1;
    }
    if (!WriteRecordFile(argv[3], bytes) || !PrintMarks(recorder.Marks()))
        return 1;
    return 0;
}
