#include "tools/hostfs/host_files.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "kv/IStream.h"
#include "kv/Types.h"

namespace kv::host {
namespace {

std::atomic<int> s_openStreams{0};

// The reference count both host objects keep.
template <class Interface>
class CCounted : public Interface {
public:
    int32_t AddRef() override { return ++m_refs; }
    int32_t Release() override
    {
        const int32_t refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

private:
    int32_t m_refs = 1;
};

class CHostStream final : public CCounted<IStream> {
public:
    CHostStream(FILE* file, std::string path) : m_file(file), m_path(std::move(path)) { ++s_openStreams; }
    void* QueryInterface(uint32_t code) override { return code == 0 ? this : nullptr; }
    const char* GetName() override
    {
        const size_t slash = m_path.rfind('/');
        return m_path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    }
    const char* GetPath() override { return m_path.c_str(); }
    int32_t GetSize() override
    {
        struct stat info {};
        fflush(m_file);
        return fstat(fileno(m_file), &info) == 0 ? int32_t(info.st_size) : -1;
    }
    int32_t SetSize(int32_t) override { return -1; }
    int32_t CanSetSize() override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int whence = origin == STREAM_SEEK_BEGIN ? SEEK_SET : origin == STREAM_SEEK_END ? SEEK_END : SEEK_CUR;
        if (fseek(m_file, offset, whence) != 0)
            return -1;
        return int32_t(ftell(m_file));
    }
    int32_t Write(const void* source, int32_t count) override
    {
        return count < 0 ? -1 : int32_t(fwrite(source, 1, size_t(count), m_file));
    }
    int32_t Read(void* destination, int32_t count) override
    {
        return count < 0 ? -1 : int32_t(fread(destination, 1, size_t(count), m_file));
    }
    int32_t CopyTo(IStream*, int32_t) override { return -1; }
    int32_t WriteString(const char*) override { return -1; }
    int32_t ReadString(char**) override { return -1; }
    int32_t WriteWString(const char16_t*) override { return -1; }
    int32_t ReadWString(char16_t**) override { return -1; }
    int32_t WriteInt(int32_t value) override { return Write(&value, 4); }
    int32_t ReadInt(int32_t* out) override { return Read(out, 4); }
    int32_t WriteFloat(float value) override { return Write(&value, 4); }
    int32_t ReadFloat(float* out) override { return Read(out, 4); }
    int32_t WriteDouble(double value) override { return Write(&value, 8); }
    int32_t ReadDouble(double* out) override { return Read(out, 8); }
    int32_t WriteShort(int16_t value) override { return Write(&value, 2); }
    int32_t ReadShort(int16_t* out) override { return Read(out, 2); }
    int32_t WriteByte(uint8_t value) override { return Write(&value, 1); }
    int32_t ReadByte(uint8_t* out) override { return Read(out, 1); }
    const void* GetContent() override { return nullptr; }
    IStream* Clone() override { return nullptr; }

private:
    ~CHostStream() override
    {
        fclose(m_file);
        --s_openStreams;
    }

    FILE* m_file;
    std::string m_path;
};

class CHostFileSystem final : public CCounted<IFileSystem> {
public:
    void* QueryInterface(uint32_t code) override { return code == 0 || code == FourCC("FSYS") ? this : nullptr; }

    IStream* OpenFile(const char* path, uint32_t openMode, uint32_t, uint32_t) override
    {
        std::string name = path;
        NormalizePath(name.data());
        struct stat info {};
        const bool exists = stat(name.c_str(), &info) == 0;
        // A folder does not open as a file, as with CreateFileA.
        if (exists && S_ISDIR(info.st_mode))
            return nullptr;
        const uint32_t access = openMode & 3;
        const char* mode = "rb";
        if (access != OPEN_READ) {
            if (!exists && !(openMode & OPEN_CREATE))
                return nullptr;
            mode = exists && !(openMode & OPEN_TRUNCATE) ? "r+b" : "w+b";
        }
        FILE* file = fopen(name.c_str(), mode);
        return file ? new CHostStream(file, name) : nullptr;
    }
    int32_t Reserved(int32_t) override { return RESULT_CALL_FAILED; }
    int32_t MountArchive(const char*) override { return RESULT_CALL_FAILED; }
    int32_t AddRootFolders(const char*) override { return RESULT_CALL_FAILED; }
    int32_t RemoveRootFolders(const char*) override { return RESULT_CALL_FAILED; }
    int32_t EnumRootFolders(EnumCallback, void*) override { return RESULT_CALL_FAILED; }
    int32_t EnumFiles(const char*, uint32_t, EnumCallback, void*) override { return RESULT_CALL_FAILED; }
    int32_t NormalizePath(char* path) override
    {
        for (char* c = path; *c; ++c)
            if (*c == '\\')
                *c = '/';
        return RESULT_OK;
    }
    int32_t CreateFolders(const char*) override { return RESULT_CALL_FAILED; }
    int32_t FlushCache() override { return RESULT_OK; }
    ModuleHandle LoadModule(const char*) override { return nullptr; }
    int32_t FreeModule(ModuleHandle) override { return RESULT_CALL_FAILED; }
    void* GetModuleProc(ModuleHandle, const char*) override { return nullptr; }
    int32_t AddFilter(IFileFilter*) override { return RESULT_CALL_FAILED; }
    int32_t RemoveFilter(IFileFilter*) override { return RESULT_CALL_FAILED; }

};

} // namespace

IFileSystem* NewHostFileSystem()
{
    return new CHostFileSystem;
}

int OpenHostStreams()
{
    return s_openStreams;
}

} // namespace kv::host
