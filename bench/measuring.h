#pragma once

#include "measurement.h"
#include "report.h"

#include <QByteArray>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvolin::bench {

struct Options
{
    std::vector<int> sizes { 1'000, 10'000, 50'000 };
    std::vector<int> blankSizes { 10'000, 50'000, 100'000 };
    std::vector<int> caseSizes { 1'000, 4'000, 8'000 };
    std::vector<int> peerSizes { 100, 1'000, 10'000, 100'000 };
    int repetitions = 5;
    int listSize = 50'000;
    int failureSize = 10'000;
    int memorySize = 50'000;
    int siteSize = 10'000;
    int treeSize = 100'000;
    int depth = 1'000;
    // The depths of the nested pages, and the size of the large page in MB.
    std::vector<int> nestings { 100'000, 200'000 };
    int pageMegabytes = 300;
    QByteArray shm = "/dev/shm";
    QByteArray disk = "/var/tmp";
    // Where not empty, only the rows whose text holds one of these, with their references.
    std::vector<std::string> only;
};

double median(std::vector<double> values);

// The folder sizes a series is measured at.
std::vector<int> sizesOf(const Options &options, Series series);

// How many times a folder of n files of series is measured.
int repetitionsFor(const Options &options, Series series, int n);

// One file system's measurements: seconds of each repetition, by the measurement's place in the
// table and the folder size.
struct Measurements
{
    QByteArray fileSystem;
    std::map<std::pair<size_t, int>, std::vector<double>> seconds;

    const std::vector<double> &of(size_t measurement, int n) const
    {
        return seconds.at({ measurement, n });
    }
};

// Runs every measurement of table on a benchmark folder made inside parent.
Measurements measure(
    const std::vector<Measurement> &table, const Options &options, const QByteArray &parent);

// The table's rows for one file system: each shown measurement at each of its sizes, then the
// cost per file at the largest size against the smallest for each sized one with a reference.
std::vector<Row> rowsOf(
    const std::vector<Measurement> &table, const Options &options, const Measurements &m);

} // namespace tarvolin::bench
