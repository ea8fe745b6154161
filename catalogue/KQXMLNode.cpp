/*
 * Keeps the inner text of one element and converts it to a number, a truth value or C text on
 * request. The getters work on the same stored text and leave it unchanged, so they can be called
 * repeatedly and in any order. The numeric ones skip leading blanks, take a sign, read as far as
 * the characters form a decimal number and ignore what follows.
 */
#include "catalogue/KQXMLNode.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>

// Spelled out instead of using isspace, whose answer depends on the locale and which must not be
// given a negative char.
static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void KQXMLNode::setValue(std::string text)
{
    value = std::move(text);
}

int KQXMLNode::getInt() const
{
    size_t pos = 0;
    while (pos < value.size() && isBlank(value[pos]))
        ++pos;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
        negative = value[pos] == '-';
        ++pos;
    }
    // Accumulated as a negative number so that INT_MIN itself fits.
    long long result = 0;
    for (; pos < value.size() && isDigit(value[pos]); ++pos) {
        // Digits stop counting once the result is past INT_MIN, so a long run cannot overflow:
        // "99999999999" stays at -9999999999 after ten digits and is clamped below.
        if (result > -static_cast<long long>(INT_MAX) - 2)
            result = result * 10 - (value[pos] - '0');
    }
    if (!negative)
        result = -result;
    if (result > INT_MAX)
        return INT_MAX;
    if (result < INT_MIN)
        return INT_MIN;
    return static_cast<int>(result);
}

double KQXMLNode::getDouble() const
{
    if (value.empty())
        return std::nan("");
    size_t pos = 0;
    while (pos < value.size() && isBlank(value[pos]))
        ++pos;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
        negative = value[pos] == '-';
        ++pos;
    }
    // Find the extent of [digits][.digits][(e|E)[sign]digits] so that only decimal notation is
    // taken (no hexadecimal, no "inf" or "nan") and the reading does not depend on the locale.
    // The decimal magnitude (position of the first significant digit) tells overflow from
    // underflow when the value is out of range.
    const size_t start = pos;
    size_t mantissaDigits = 0;
    long long magnitude = 0;
    bool significant = false;
    // Leading zeros do not count: "120" gives a magnitude of 3, and ".005" gives -2.
    for (; pos < value.size() && isDigit(value[pos]); ++pos, ++mantissaDigits) {
        significant = significant || value[pos] != '0';
        if (significant)
            ++magnitude;
    }
    if (pos < value.size() && value[pos] == '.') {
        for (++pos; pos < value.size() && isDigit(value[pos]); ++pos, ++mantissaDigits) {
            if (!significant && value[pos] == '0')
                --magnitude;
            significant = significant || value[pos] != '0';
        }
    }
    // A lone sign or point holds no number.
    if (mantissaDigits == 0)
        return 0.0;
    if (pos < value.size() && (value[pos] == 'e' || value[pos] == 'E')) {
        size_t exponentPos = pos + 1;
        bool exponentNegative = false;
        if (exponentPos < value.size() && (value[exponentPos] == '+' || value[exponentPos] == '-')) {
            exponentNegative = value[exponentPos] == '-';
            ++exponentPos;
        }
        // The exponent is taken only if it has a digit; "2em" reads as 2.
        if (exponentPos < value.size() && isDigit(value[exponentPos])) {
            long long exponent = 0;
            for (; exponentPos < value.size() && isDigit(value[exponentPos]); ++exponentPos) {
                // Further digits are passed over but no longer added, which keeps the exponent
                // below ten million.
                if (exponent < 1000000)
                    exponent = exponent * 10 + (value[exponentPos] - '0');
            }
            magnitude += exponentNegative ? -exponent : exponent;
            pos = exponentPos;
        }
    }
    double result = 0.0;
    const std::from_chars_result parsed = std::from_chars(value.data() + start, value.data() + pos, result);
    // from_chars leaves the result untouched when out of range. "1e400" has magnitude 401 and
    // becomes HUGE_VAL; "1e-400" has -399 and becomes 0.0.
    if (parsed.ec == std::errc::result_out_of_range)
        result = magnitude > 0 ? HUGE_VAL : 0.0;
    // The parsed extent starts behind the sign, because from_chars does not accept a plus, so the
    // sign is applied here.
    return negative ? -result : result;
}

bool KQXMLNode::getBool() const
{
    return value == "true" || value == "TRUE" || value == "yes" || value == "YES" || value == "1";
}

const char* KQXMLNode::getString() const
{
    return value.c_str();
}

bool KQXMLNode::isEmpty() const
{
    return value.empty();
}
