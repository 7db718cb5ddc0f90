// page_texts.cpp — see page_texts.h.
#include "page_texts.h"

namespace quality {
namespace {

// Holds a fixed set of English paragraphs and hands out runs of them as page text. prose copies a
// run by its starting index and wraps round at the end, so a caller can ask for any number of
// paragraphs from any place in the list. The order matters: callers choose indexes to suit their
// headings, as with index 8, the bell, under a chapter title about a bell. Moving an entry changes
// the words, and so the ink, of the pages that use it.
const char* const kParagraphs[] = {
    "The committee met in the school hall on Tuesday evening with eleven members present. The "
    "treasurer reported that the roof fund now stands at 4,380 pounds, which is a little more than "
    "half of the sum needed before the builders can begin work in the spring.",
    "Members agreed that the footpath beside the river should be cleared before the summer. Mr. "
    "Walker offered the use of his trailer, and the clerk will write to the county council to ask "
    "whether the cost of new signs can be met from the rural grant.",
    "Thank you for your letter of 12 March and for the copy of the survey. We have compared it "
    "with the plan held in our files and find that the boundary shown on both is the same, except "
    "for a short stretch near the gate where the old fence was moved.",
    "Our client would prefer to settle the matter without going to court. We therefore suggest "
    "that the two owners meet on site with an independent surveyor, whose findings both sides "
    "would accept, and that the fee be shared equally between them.",
    "The pump should be switched off at the mains before any cover is removed. Check that the "
    "pressure gauge reads zero, then loosen the four bolts on the front plate in turn, a little "
    "at a time, so that the gasket is not torn when the plate comes away.",
    "Replace the filter every six months, or sooner if the flow falls below twenty litres a "
    "minute. A spare filter, two gaskets and a set of bolts are supplied in the box; further "
    "parts may be ordered from the address printed on the back of this sheet.",
    "Sales in the northern region rose by seven per cent over the year, helped by a mild winter "
    "and by the opening of the new depot at Carlisle. The southern region was flat, and the "
    "board has asked for a review of prices there before the autumn.",
    "Delivery times improved in every month but one. The delays in August were caused by a fault "
    "in the sorting machine, which has since been repaired, and by the loss of two drivers who "
    "left for better paid work at the port.",
    "In the year 1784 the parish paid for a new bell, cast at a foundry in the town and carried "
    "here on a cart drawn by six horses. The old bell, cracked in a hard frost, was sold for its "
    "metal and the money given towards the cost of the new one.",
    "The vicar recorded that the harvest of that year was the best in living memory, and that "
    "the farmers of the parish gave a dinner in the barn at Home Farm to which every labourer "
    "and his family were invited, with music and dancing until late.",
    "Please note that the library will be closed on Monday for the fitting of new shelves. Books "
    "due back on that day may be returned on Tuesday without a fine. The reading room upstairs "
    "will stay open as usual from nine in the morning until five.",
    "Visitors are asked to sign the book at the front desk and to wear the badge they are given "
    "at all times. Cameras may not be used in the archive, but copies of most documents can be "
    "made by the staff for a small charge, usually within a week.",
    "The samples were kept at four degrees and tested within two days of collection. Of the 96 "
    "samples taken, 81 met the standard, 11 showed a slight excess of iron, and 4 could not be "
    "tested because the bottles had been broken in transit.",
    "We recommend that the tank at the north end of the site be drained and inspected before "
    "the next report is due. The readings from that tank have been higher than the others since "
    "June, and a leak in the lining cannot yet be ruled out.",
};

// Counted from the array itself, 14 at present, so it follows when paragraphs are added.
// Neighbouring string literals join into one, so a comma left out between two paragraphs would
// merge them and lower the count.
constexpr int kCount = sizeof kParagraphs / sizeof kParagraphs[0];

}  // namespace

// Both numbers are expected to be zero or more. prose(13, 3) gives paragraphs 13, 0 and 1, and a
// count above 14 repeats paragraphs. A count of zero gives an empty list. Adding a paragraph at
// the end also alters the runs that wrap: with 15 of them, prose(13, 3) would give 13, 14 and 0.
std::vector<std::string> prose(int first, int count) {
    std::vector<std::string> out;
    // The remainder is taken afresh for each paragraph, so a run may pass the end of the array
    // more than once and still read inside it.
    for (int i = 0; i < count; ++i)
        out.emplace_back(kParagraphs[(first + i) % kCount]);
    return out;
}

}  // namespace quality
