// The file check's account of a difference: where it lies in the tables,
// and short however large the files.

#include <gtest/gtest.h>

#include <string>

#include "run_checks.h"
#include "table_model.h"

namespace {

TEST(FileCheck, NamesTheTableRecordOfAByte)
{
    const struct {
        std::size_t position;
        unsigned kinds;
        const char *place;
    } places[] = {
        {604079, AS_PC_FILE, "outside both places of the PC table"},
        {604080, AS_PC_FILE, "in record 0 of the PC table (original map data)"},
        {604080 + 12 * 200 + 197, AS_PC_FILE,
         "in the 3 spare bytes after record 12 of the PC table (original map data)"},
        {604080 + 19000 - 1, AS_PC_FILE,
         "in the 3 spare bytes after record 94 of the PC table (original map data)"},
        {604080 + 19000, AS_PC_FILE, "outside both places of the PC table"},
        {630784 + 94 * 200 + 196, AS_PC_FILE, "in record 94 of the PC table (Ostrel map data)"},
        {1337248 + 94 * 197, AS_MAC_FILE, "in record 94 of the Mac table"},
        {1337248 + 18715 - 1, AS_MAC_FILE, "in record 94 of the Mac table"},
        {1337248 + 18715, AS_MAC_FILE, "outside the Mac table"},
        // A byte of the Mac file where a PC file has its table, and back.
        {604080, AS_MAC_FILE, "outside the Mac table"},
        {604080 + 19000 - 1, AS_MAC_FILE, "outside the Mac table"},
        {1337248, AS_PC_FILE, "outside both places of the PC table"},
        {604080, AS_EITHER_FILE,
         "in record 0 of the PC table (original map data) where it is the PC file, outside the Mac "
         "table where it is the Mac file"},
    };
    for (const auto &place : places) {
        EXPECT_EQ(placeInTables(place.position, place.kinds), place.place)
            << "byte " << place.position << ", kinds " << place.kinds;
    }
}

TEST(FileCheck, SaysWhereAndHowMuchInAFewLines)
{
    const std::string expected = patternBytes(1356000, 1);
    std::string actual = expected;
    actual.replace(1337248 + 94 * 197, 197, std::string(197, '\0'));
    actual += "more";
    const testing::AssertionResult result = sameFile("data.bin", actual, expected, AS_MAC_FILE);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("data.bin differs from what it should hold, first at byte 1355766, in "
                           "record 94 of the Mac table; 197 of the 1356000 bytes both hold differ; "
                           "it holds 1356004 bytes, it should hold 1356000."),
              std::string::npos)
        << message;
    EXPECT_LT(message.size(), 500U) << message;
    EXPECT_TRUE(sameFile("data.bin", expected, expected));
}

}  // namespace
