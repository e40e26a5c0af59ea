/*
 * Puts a C stream behind the CxFile interface: each call forwards to the matching stdio function,
 * and with no stream it returns a fixed answer instead (0 bytes, false, -1, true for Eof, null for
 * GetS). m_bCloseFile decides ownership: Open sets it, a copy clears it, and Close closes the
 * stream only when it is set, so a borrowed stream is left to its owner.
 */
#include "image/CxIOFile.h"

#include "platform/win32/RegularFile.h"

CxIOFile::CxIOFile(FILE* fp) : m_fp(fp), m_bCloseFile(fp == nullptr) {}

CxIOFile::CxIOFile(const CxIOFile& other)
    : CxFile(other), m_fp(other.m_fp), m_bCloseFile(false) {}

CxIOFile& CxIOFile::operator=(const CxIOFile& other)
{
    if (this != &other) {
        Close();
        m_fp = other.m_fp;
        m_bCloseFile = false;
    }
    return *this;
}

CxIOFile::~CxIOFile()
{
    Close();
}

bool CxIOFile::Open(const char* filename, const char* mode)
{
    // A stream already held, even a borrowed one, makes Open fail rather than replace it.
    if (m_fp || !filename || !mode) return false;
    // Only a regular file: a FIFO would hold the caller up for ever, or
    // kill it with SIGPIPE once its reader left.
    m_fp = FopenRegularFile(filename, mode);
    if (!m_fp) return false;
    m_bCloseFile = true;
    return true;
}

bool CxIOFile::Close()
{
    if (!m_fp || !m_bCloseFile) return true;
    int result = fclose(m_fp);
    m_fp = nullptr;
    return result == 0;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count)
{
    if (!m_fp) return 0;
    return fread(buffer, size, count, m_fp);
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count)
{
    if (!m_fp) return 0;
    return fwrite(buffer, size, count, m_fp);
}

bool CxIOFile::Seek(long offset, int origin)
{
    if (!m_fp) return false;
    return fseek(m_fp, offset, origin) == 0;
}

long CxIOFile::Tell()
{
    if (!m_fp) return 0;
    return ftell(m_fp);
}

long CxIOFile::Size()
{
    if (!m_fp) return -1;
    // The position is saved and restored around the seek to the end, so Size leaves later reads
    // and writes where they were.
    long position = ftell(m_fp);
    fseek(m_fp, 0, SEEK_END);
    long size = ftell(m_fp);
    fseek(m_fp, position, SEEK_SET);
    return size;
}

bool CxIOFile::Flush()
{
    if (!m_fp) return false;
    return fflush(m_fp) == 0;
}

bool CxIOFile::Eof()
{
    if (!m_fp) return true;
    return feof(m_fp) != 0;
}

long CxIOFile::Error()
{
    if (!m_fp) return -1;
    return ferror(m_fp);
}

bool CxIOFile::PutC(unsigned char c)
{
    if (!m_fp) return false;
    // fputc returns the byte as an unsigned char, or EOF, which is negative, so the comparison
    // holds only when the byte was written.
    return fputc(c, m_fp) == c;
}

long CxIOFile::GetC()
{
    if (!m_fp) return -1;
    return getc(m_fp);
}

char* CxIOFile::GetS(char* string, int n)
{
    if (!m_fp) return nullptr;
    return fgets(string, n, m_fp);
}

long CxIOFile::Scanf(const char* format, void* output)
{
    if (!m_fp) return -1;
    return fscanf(m_fp, format, output);
}
