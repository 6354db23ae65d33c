#pragma once

#include <string>
#include <vector>

namespace tarvolin::bench {

// One cell of the table: a figure for one file system and folder size.
struct Row
{
    std::string fileSystem;
    int n;
    std::string what;
    std::string against; // empty for an absolute time
    double value; // seconds per file, or the ratio to what it is against
    double target; // 0 where there is none
    std::string note;
    // The lowest and highest of the repetitions' ratios, where the row has a spread.
    double low = 0;
    double high = 0;
};

std::string format(const char *pattern, double value);

// Prints the rows as a Markdown table: one line for each thing measured, one column for each file
// system and folder size; a missed target in bold.
void printTable(const std::vector<Row> &rows);

} // namespace tarvolin::bench
