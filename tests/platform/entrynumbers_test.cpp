#include "platform/entrynumbers.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tarvolin {
namespace {

// Names of every length around the eight bytes the names are read in, and names that differ
// from one another only by their last byte or by their length: each finds its own number, and a
// name that is not there finds none.
TEST(EntryNumbers, EachNameFindsItsOwnNumberAndOnlyIt)
{
    EntryNumbers numbers;
    std::vector<QByteArray> names;
    for (int length = 1; length <= 40; ++length) {
        for (char last : { 'a', 'b', '\xff' }) {
            names.push_back(QByteArray(length - 1, 'x') + last);
        }
    }
    for (int k = 0; k < 20'000; ++k) {
        names.push_back("Bild Nummer " + QByteArray::number(k) + " Urlaub.JPG");
    }
    for (size_t k = 0; k < names.size(); ++k) {
        numbers.add(names[k], 1000 + k);
    }
    for (size_t k = 0; k < names.size(); ++k) {
        ASSERT_EQ(numbers.find(names[k]), std::optional<quint64>(1000 + k)) << names[k].data();
    }
    for (const QByteArray &absent : { QByteArray("x"), QByteArray(8, 'x'), QByteArray(9, 'x') + 'c',
             QByteArray(41, 'x'), QByteArray("Bild Nummer 20000 Urlaub.JPG"),
             QByteArray("Bild Nummer 1 Urlaub.JP"), QByteArray() }) {
        EXPECT_EQ(numbers.find(absent), std::nullopt) << absent.data();
    }
    numbers.clear();
    EXPECT_EQ(numbers.find(names.front()), std::nullopt);
}

} // namespace
} // namespace tarvolin
