# Time per operation (per object for batch cases) against N and against D.
# Run in the directory holding report.py's .dat files.
set terminal svg size 1100,450 dynamic font "sans,11"
set output "scaling.svg"
set multiplot layout 1,2 title "VEKCompassNavigator benchmarks (solid: module, dashed: baseline)"
set logscale xy
set grid
set key top left font ",9"
set xlabel "N (objects or records)"
set ylabel "ns per operation / per object"
plot "display_D1.dat" w lp lw 2 lc 1 t "node display, D=1", \
     "display_D1_base.dat" w lp dt 2 lc 1 t "", \
     "hit_id.dat" w lp lw 2 lc 2 t "getCacheValue hit (identity)", \
     "hit_id_base.dat" w lp dt 2 lc 2 t "", \
     "miss_id.dat" w lp lw 2 lc 3 t "getCacheValue miss (identity)", \
     "set_colouring.dat" w lp lw 2 lc 4 t "set colouring / object", \
     "set_colouring_base.dat" w lp dt 2 lc 4 t "", \
     "set_values.dat" w lp lw 2 lc 6 t "setValues / record", \
     "purge.dat" w lp lw 2 lc 7 t "purge / record"
set xlabel "D (distinct exact colours), N = 10^6"
plot "display_D.dat" w lp lw 2 lc 1 t "node display", \
     "display_D_base.dat" w lp dt 2 lc 1 t "baseline"
unset multiplot
