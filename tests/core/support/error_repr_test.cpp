/*
 * Checks how exception and parser texts are made fit to show: an error is quoted with its type,
 * and long outside text is cut to a bounded excerpt.
 */
#include "core/support/error_repr.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ErrorTexts, ReprAndExcerptsOfOutsideText) {
    EXPECT_EQ(error_repr(std::runtime_error("it's \\ here")), QStringLiteral("std::runtime_error('it\\'s \\\\ here')"));
    // keep counts bytes, and a cut moves back to a whole letter. With keep 4, "abc" plus a
    // two-byte letter needs 5 bytes, so only "abc" stays.
    struct Case { std::string text; std::size_t keep; std::string excerpt; };
    const Case cases[] = {
        {"short", 40, "short"},
        {std::string(41, 'a'), 40, std::string(40, 'a') + "..."},
        {"abc\xd0\xb6\xd0\xb6", 4, "abc..."},          // not inside a two-byte letter
        {"ab\xe4\xb8\xad\xe4\xb8\xad", 5, "ab\xe4\xb8\xad..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message_excerpt(c.text, c.keep), c.excerpt) << c.text;

    const std::string token(5000, 'x');
    // The opening double quote belongs to the quoted token and uses one of its 40 bytes, leaving
    // 39 letters.
    EXPECT_EQ(shorten_parser_message("syntax error while parsing value - invalid string: missing closing quote; "
                                     "last read: '\"" + token + "'"),
              "syntax error while parsing value - invalid string: missing closing quote; last read: '\"" +
                  std::string(39, 'x') + "...'");
    // Only the token is shortened; the text after its closing quote survives.
    EXPECT_EQ(shorten_parser_message("syntax error - invalid literal; last read: '" + token +
                                     "'; expected end of input"),
              "syntax error - invalid literal; last read: '" + std::string(40, 'x') + "...'; expected end of input");
    EXPECT_EQ(shorten_parser_message("number overflow parsing '" + token + "'"),
              "number overflow parsing '" + std::string(40, 'x') + "...'");
    EXPECT_EQ(shorten_parser_message("nothing quoted"), "nothing quoted");
}
