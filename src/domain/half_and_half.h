#pragma once

// The price of an item made of two halves (a pizza half one flavour, half another): the average of
// the halves, brought to a whole currency unit so the shelf never shows odd cents for it.

class HalfAndHalf {
public:
    HalfAndHalf() = delete;

    // The average rounded to cents, then to a whole unit half away from zero: halves of 850 and 905
    // give 878, of 10.55 and 12.30 give 11.
    static double price(double a, double b);
};
