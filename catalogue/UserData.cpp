/*
 * Hands out one settings record, constructed once even under concurrent first calls.
 */
#include "catalogue/UserData.h"

UserData& UserData::instance()
{
    static UserData record;
    return record;
}
