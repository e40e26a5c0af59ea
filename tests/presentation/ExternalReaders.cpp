/*
 * Runs the outside programs that judge presentation files, through RunProgram, and slices their
 * text output. The POI checker runs under Java with a UTF-8 locale. Calligra gets a fresh home
 * with private XDG folders that is removed after each run. LibreOffice gets a fresh profile named
 * after its output folder, and python3 reads single zip members. FreshFolder empties or creates
 * each working folder under TEST_BINARY_DIR/work before use.
 */
#include "tests/presentation/ExternalReaders.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

CommandResult RunCommand(const std::string& command)
{
    // Going through sh -c makes pipes and redirections in the command line work.
    return RunProgram({"/bin/sh", "-c", command});
}

std::string PoiSlide(const std::string& description, int n)
{
    // The match includes the newline, so asking for slide 1 does not find "slide 10".
    size_t start = description.find("slide " + std::to_string(n) + "\n");
    if (start == std::string::npos)
        return "";
    // The slice ends before the next "\nslide " line; for n = 2 it runs from "slide 2\n" up to
    // "\nslide 3". The last slide runs to the end of the text.
    size_t end = description.find("\nslide ", start + 1);
    return description.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<double> NumbersAfter(const std::string& text, const std::string& prefix, int count)
{
    std::vector<double> numbers;
    size_t at = text.find(prefix);
    if (at == std::string::npos)
        return numbers;
    // Numbers are read separated by whitespace and stop at the first token that is not a number,
    // so fewer than count may come back.
    std::istringstream in(text.substr(at + prefix.size()));
    double v;
    for (int i = 0; i < count && in >> v; ++i)
        numbers.push_back(v);
    return numbers;
}

// Java decodes file names by the locale: under a UTF-8 one, whatever the
// user's (none at all, in many containers), so "Café € 5.ppt" opens.
static CommandResult RunPoiCheck(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"env", "LC_ALL=C.UTF-8", JAVA_EXECUTABLE, "-Djava.awt.headless=true",
                                        "-cp", POI_CLASSPATH, "PoiCheck"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
}

CommandResult DescribeWithPoi(const std::string& path)
{
    CommandResult kind = RunProgram({"file", "--mime-type", "-b", path});
    // When `file` does not report exactly the PowerPoint MIME type, the result is status 4 with
    // its answer, and POI is not run.
    if (kind.status != 0 || kind.output != "application/vnd.ms-powerpoint\n")
        return {4, "file takes " + path + " for " + kind.output};
    return RunPoiCheck({path});
}

CommandResult PropertiesWithPoi(const std::string& path)
{
    return RunPoiCheck({"--properties", path});
}

CommandResult ConvertWithCalligra(const std::string& path, const std::string& odp)
{
    // The process id plus a counter names a different home for each call, even across processes
    // running side by side.
    static int runs = 0;  // a home of its own for every run, in every process
    std::string home = FreshFolder("calligra-home-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    std::vector<std::string> command = {"env", "QT_QPA_PLATFORM=offscreen", "HOME=" + home};
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        std::string dir = home + "/" + folder;
        std::filesystem::create_directories(dir);
        // The folders are made private to their owner, the mode XDG_RUNTIME_DIR is expected to
        // have.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        command.push_back(std::string(folder) + "=" + dir);
    }
    command.insert(command.end(), {"calligraconverter", "--batch", "--mimetype",
                                   "application/vnd.oasis.opendocument.presentation", path, odp});
    CommandResult result = RunProgram(command);
    // The home is removed whatever the converter returned.
    std::filesystem::remove_all(home);
    return result;
}

std::string ZipMember(const std::string& zip, const std::string& member)
{
    CommandResult r = RunProgram({"python3", "-c",
                                  "import sys, zipfile; "
                                  "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                                  zip, member},
                                 ErrorOutput::Discarded);
    // A failed read gives an empty string. Standard error was discarded, so it cannot mix into the
    // member's bytes.
    return r.status == 0 ? r.output : std::string();
}

// A file: URL for an absolute path: every byte but the unreserved ones and
// the slashes percent-coded (RFC 3986), so spaces and letters outside ASCII
// reach LibreOffice intact.
static std::string FileUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        // isalnum is applied only below 0x80, so the locale cannot pass high bytes through. The c
        // != 0 test is needed because strchr would match the string's own terminator. A space
        // becomes %20, and é in UTF-8 becomes %C3%A9.
        bool unreserved = (c < 0x80 && std::isalnum(c)) || (c != 0 && std::strchr("/-._~", c));
        if (unreserved)
            url += char(c);
        else
            url += {'%', hex[c >> 4], hex[c & 15]};
    }
    return url;
}

CommandResult ConvertWithLibreOffice(const std::vector<std::string>& paths, const std::string& outDir,
                                     const std::string& format)
{
    // The profile is named from the output folder's last component, so runs with different output
    // folders get separate profiles.
    std::string profile = FreshFolder("lo-profile-" + std::filesystem::path(outDir).filename().string());
    std::vector<std::string> command = {"soffice", "--headless", "--norestore",
                                        "-env:UserInstallation=" + FileUrl(profile), "--convert-to", format,
                                        "--outdir", outDir};
    command.insert(command.end(), paths.begin(), paths.end());
    return RunProgram(command);
}

CommandResult ConvertToPdf(const std::vector<std::string>& paths, const std::string& outDir)
{
    return ConvertWithLibreOffice(paths, outDir, "pdf");
}

std::string FreshFolder(const std::string& name)
{
    // Removing and then recreating the folder leaves it empty on every call.
    std::filesystem::path dir = std::filesystem::path(TEST_BINARY_DIR) / "work" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
