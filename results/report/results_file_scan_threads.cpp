// The fleet's files on several threads at once, each file on one thread with its own scanner and
// buffer, so that a fleet of a thousand files is read at the speed of the cores, not of one.
#include "results/report/results_file_scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "results/report/open_input.h"

std::vector<ScannedFile> scanResultsFiles(const std::vector<std::string>& paths, unsigned threads)
{
    std::vector<ScannedFile> files(paths.size());
    std::atomic<std::size_t> next{0};
    const auto scanOne = [&](std::size_t i) {
        ScannedFile& file = files[i];
        file.path = paths[i];
        OpenInput input = openInput(paths[i]);
        if (input.file == nullptr) {
            file.problem = std::strerror(errno);
            return;
        }
        try {
            file.read = scanResultsFile(input.file, file.results, file.problem);
        } catch (const std::bad_alloc&) {
            file.read = false;
            file.problem = "out of memory";
        }
        closeInput(input);
        if (!file.read)
            file.results = ScannedResults{};
    };
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            try {
                scanOne(i);
            } catch (const std::bad_alloc&) {
                files[i].read = false;
                files[i].problem = "out of memory";
                files[i].results = ScannedResults{};
            }
        }
    };
    // A thread the system will not give (a cap on address space or processes) leaves its share
    // to the threads there are; the calling thread alone reads every file if need be.
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(paths.size())));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < count; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
    return files;
}
