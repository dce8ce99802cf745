/*
 * Checks the finished folders by handing lstcheck a single request, which names either one medium
 * or a set of disks, and flushes its findings out before returning.
 */
#include "medium_check.h"

#include <stdio.h>

#include "lstcheck_api.h"

int CheckMedium(const std::vector<std::string>& disks, const std::string& diskSize,
                const std::string& shownList)
{
    LstcheckRequest request;
    request.list = disks[0] + "/SETUP.LST";
    request.shownList = shownList;
    // The list is read from disk 1 in both cases; an empty size selects the one-folder form.
    if (diskSize.empty()) {
        request.medium = disks[0];
    } else {
        request.disks = disks;
        request.diskSize = diskSize;
    }
    int result = RunLstcheck(request, stdout, stderr);
    fflush(stdout);
    return result;
}
