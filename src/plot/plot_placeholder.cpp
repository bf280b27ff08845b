// Plot output library; the plot command arrives with its own units.
namespace quarn {}
