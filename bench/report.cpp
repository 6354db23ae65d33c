/*
 * Turns a flat list of measurements into a Markdown table on standard output. printTable goes
 * through the rows once to gather the columns, the lines and the finished text of each cell, sorts
 * the columns, then prints header, rule and lines. A line is known by its what and against joined
 * with a tab; targetsOf compares with that same key, so both places must change together.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tarvolin::bench {
namespace {

std::string cellOf(const Row &row)
{
    // An absolute time is held in seconds and shown in microseconds: 0.0000125 becomes 12.50 µs.
    // Target, note and spread are left out of such a cell.
    if (row.against.empty()) {
        return format("%.2f µs", row.value * 1e6);
    }
    // Three decimals where two would hide that the target was missed.
    const bool missed = row.target > 0 && row.value > row.target;
    // A value of 1.204 against a target of 1.2 would read 1.20 on both sides, so it is shown as
    // 1.204.
    const bool looksMet = format("%.2f", row.value) == format("%.2f", row.target);
    std::string cell = format(missed && looksMet ? "%.3f" : "%.2f", row.value);
    if (missed) {
        cell = "**" + cell + "**";
    }
    // Rows without a spread keep low and high at 0 and so get no range.
    std::string notes = row.high > row.low
        ? format("%.2f", row.low) + "–" + format("%.2f", row.high)
        : std::string();
    if (!row.note.empty()) {
        notes += (notes.empty() ? "" : ", ") + row.note;
    }
    return notes.empty() ? cell : cell + " (" + notes + ")";
}

// As many decimals as the target has: 1.2, 1.15.
std::string targetText(double target)
{
    // 1.2 prints as 1.20, whose last digit is 0, so one decimal is enough; 1.15 keeps both.
    const bool tenths = format("%.2f", target).back() == '0';
    return format(tenths ? "≤ %.1f" : "≤ %.2f", target);
}

// The target of a line, or where it differs by folder size, each with the sizes it holds from.
std::string targetsOf(const std::string &line, const std::vector<Row> &rows)
{
    // By size, whatever the file system: the targets are the same on each.
    std::map<int, double> bySize;
    for (const Row &row : rows) {
        if (row.what + '\t' + row.against == line) {
            bySize.emplace(row.n, row.target);
        }
    }
    std::vector<std::pair<int, double>> targets;
    // Sizes 100, 1000 and 10000 with targets 1.5, 1.2 and 1.2 shrink to (100, 1.5) and (1000,
    // 1.2), which reads "≤ 1.5, ≤ 1.2 from 1000".
    for (const auto &[n, target] : bySize) {
        if (targets.empty() || targets.back().second != target) {
            targets.emplace_back(n, target);
        }
    }
    if (targets.empty() || targets.front().second <= 0) {
        return {};
    }
    std::string text = ' ' + targetText(targets.front().second);
    for (size_t k = 1; k < targets.size(); ++k) {
        text += targets[k].second <= 0
            ? " below " + std::to_string(targets[k].first)
            : ", " + targetText(targets[k].second) + " from " + std::to_string(targets[k].first);
    }
    return text;
}

} // namespace

std::string format(const char *pattern, double value)
{
    // pattern must take exactly one double; snprintf cuts what goes beyond 63 bytes.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void printTable(const std::vector<Row> &rows)
{
    std::vector<std::pair<std::string, int>> columns;
    std::vector<std::string> lines;
    std::map<std::string, std::map<std::pair<std::string, int>, std::string>> cells;
    // Points into rows, which must stay unchanged until the last line is printed.
    std::map<std::string, const Row *> firstOf;
    for (const Row &row : rows) {
        const std::pair<std::string, int> column { row.fileSystem, row.n };
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
            columns.push_back(column);
        }
        const std::string line = row.what + '\t' + row.against;
        if (!firstOf.count(line)) {
            lines.push_back(line);
            firstOf[line] = &row;
        }
        // Of two rows for the same line and column, the later one wins.
        cells[line][column] = cellOf(row);
    }
    // File systems in the order they were measured, each with its sizes from small to large.
    const auto fileSystemIndex = [&](const std::string &fileSystem) {
        return std::find_if(rows.begin(), rows.end(), [&](const Row &row) {
            return row.fileSystem == fileSystem;
        }) - rows.begin();
    };
    std::stable_sort(columns.begin(), columns.end(), [&](const auto &a, const auto &b) {
        return std::pair(fileSystemIndex(a.first), a.second)
            < std::pair(fileSystemIndex(b.first), b.second);
    });
    std::string header = "| measured | against |";
    std::string rule = "|---|---|";
    for (const auto &[fileSystem, n] : columns) {
        // Only the name's first word is shown; without a blank, find gives npos and substr keeps
        // the whole name.
        header += ' ' + fileSystem.substr(0, fileSystem.find(' ')) + ' ' + std::to_string(n) + " |";
        rule += "---:|";
    }
    std::printf("%s target |\n%s---|\n", header.c_str(), rule.c_str());
    for (const std::string &line : lines) {
        const Row &row = *firstOf[line];
        std::string text
            = "| " + row.what + " | " + (row.against.empty() ? "per file" : row.against) + " |";
        for (const auto &column : columns) {
            // A combination that was not measured is created here as an empty string and leaves
            // its cell blank.
            text += ' ' + cells[line][column] + " |";
        }
        text += targetsOf(line, rows) + " |";
        std::printf("%s\n", text.c_str());
    }
}

} // namespace tarvolin::bench
