#pragma once

#include "renaming/renamemode.h"

#include <QByteArray>

#include <random>
#include <vector>

namespace tarvolin::test {

// The pieces random names are made of, so that names often differ only in letter case or blanks,
// hold "ß" or other letters whose forms differ in length, or are not UTF-8.
struct Alphabet
{
    std::vector<QByteArray> pieces;
    bool longNames;
};

// count names of the alphabet that can name an entry, no two alike.
std::vector<QByteArray> randomFiles(std::mt19937 &random, const Alphabet &alphabet, int count);

// Makes the files in folder (each holding its own name, where the store takes the name),
// predicts a run of mode, runs it, and checks that what was predicted happened.
void predictAndRun(const QByteArray &folder, const std::vector<QByteArray> &files, RenameMode mode);

inline constexpr auto modes = allModes;

} // namespace tarvolin::test
