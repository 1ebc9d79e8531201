// tmpdir_support.h -- a fresh temporary directory per test, removed with everything in it, and
// small whole-file helpers for the raw i/o tests.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

// Removes a directory with everything in it (symbolic links themselves, not what they name).
inline void removeTree(const std::string& dir)
{
    nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kel_test.XXXXXX";
        char buf[4096];
        std::snprintf(buf, sizeof buf, "%s", tmpl.c_str());
        if (mkdtemp(buf)) dir_ = buf;
        EXPECT_FALSE(dir_.empty()) << "mkdtemp failed";
    }
    ~TempDir()
    {
        if (!dir_.empty()) removeTree(dir_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Whole file as bytes ("" when it cannot be read; check fileSize for existence).
inline std::string readFile(const std::string& name)
{
    std::string s;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// Creates or replaces the file with these bytes; true on success.
inline bool writeFile(const std::string& name, const std::string& bytes)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// File size in bytes, -1 when the file does not exist.
inline long fileSize(const std::string& name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? long(st.st_size) : -1L;
}

// Runs in a fresh directory and returns to the old working directory.
class InTempDir {
public:
    InTempDir()
    {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf)) old_ = buf;
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    }
    ~InTempDir() { EXPECT_EQ(chdir(old_.c_str()), 0); }
    std::string file(const char* name) const { return dir_.file(name); }

private:
    TempDir dir_;
    std::string old_;
};

// Fixture: every test runs with a fresh temporary directory as its working directory (for code
// that writes into the working directory) and returns to the old one afterwards.
class InTempDirTest : public testing::Test {
protected:
    // Size of a file in that directory, -1 when it does not exist.
    long size(const char* name) const { return fileSize(in_.file(name)); }

private:
    InTempDir in_;
};
