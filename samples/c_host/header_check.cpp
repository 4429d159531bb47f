/* Compiled by the tests in every C and C++ standard with -pedantic -Werror: the public
 * header must build everywhere a host developer might include it. With
 * TP_EXPECT_LAYOUT_FAILURE the layout check must stop the build (so the check for
 * this standard is real, not a no-op). Also compiled with TELPORT3_NO_PROTOTYPES, as a
 * host that binds at run time and names its own things after the exports would. */
#include "telport3.h"

#ifdef TP_EXPECT_LAYOUT_FAILURE
TP_LAYOUT_CHECK(sizeof(TNotifyData) == 3, deliberately_wrong);
#endif

int tp_header_check(void);
int tp_header_check(void)
{
    TNotifyData data;
    TKindRecord kind;
    THistoryRecord record;
    PFN_OpenCommLineEx open = 0;
    data.Code = TP_CODE_CALLERNUMBER;
    kind.TypeCode = TP_TYPE_NTT_ND_ADAPTER30;
    record.Number[0] = TP_REASON_WITHHELD;
    (void)open;
    return data.Code + kind.TypeCode + record.Number[0] + WM_CALLERNUMBER + TP_OPEN_OK;
}

/* The run-time binding, with no cast of its own. */
int tp_bind_check(HMODULE lib);
int tp_bind_check(HMODULE lib)
{
    Telport3Library tp;
    int32_t count = 0;
    if (Telport3BindAll(lib, &tp) != 0)
        return -1;
    tp.GetKinds2(TP_KINDS_EXTENDED, &count, 0);
    return count + (*tp.DialForm != 0) + tp.OpenCommLineEx(0, 0, 3, TP_TYPE_NTT_ND_ADAPTER30, TP_CTISET_ON);
}
