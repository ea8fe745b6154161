#pragma once

#include <string>

// The inner text of the element a section read last, with typed getters. Filled only by
// KQXMLSection::getSection; empty when new.
class KQXMLNode
{
public:
    KQXMLNode() = default;
    virtual ~KQXMLNode() = default;

    virtual void setValue(std::string text);
    // The decimal integer the value begins with (leading white space and a sign allowed); 0 when
    // there is none. Values beyond the int range saturate.
    virtual int getInt() const;
    // NaN for an empty value; else the decimal number the value begins with, 0.0 when none.
    virtual double getDouble() const;
    // True only for the whole texts "true", "TRUE", "yes", "YES" and "1".
    virtual bool getBool() const;
    // Valid until the node is changed or destroyed.
    virtual const char* getString() const;
    virtual bool isEmpty() const;

private:
    std::string value;
};
