! Reference for the intstr/numstr tables of conversion_test.cpp, written
! with the compiler's own I, ES and F edit descriptors:
!   gfortran numstr_reference.f90 -o numstr_reference && ./numstr_reference
! Lines starting with "{" are numstr rows (value, digits, text), lines
! starting with "I" intstr rows.
program ref
  implicit none
  double precision :: xs(40)
  integer :: nd(4), i, j, ints(12)
  character(len=40) :: t
  xs = [0d0, 1d0, 123.456d0, -765.25d0, 1.5d-7, 1.5d-12, 2.5d12, 1d10, 1d-4, 3.14159265d0, &
        1.2345d-4, 12345.678d0, 9.99999d0, -1.5d-7, 1d-100, -2.5d200, 9.9999999d9, 99999.95d0, &
        0.5d0, -0.001d0, 1234567.0d0, 6.02214076d23, 1.602176634d-19, 0.1d0, 0.2d0, 1d0/3d0, &
        -2d0/3d0, 123456789.0d0, 4.5d-5, 5.5d-5, 0.99999999d0, 1d9, 9.9999999999999d9, 1d-5, &
        -1d-5, 7d-9, 2.0d0**40, 1d300, -1d-300, 12.5d0]
  nd = [1, 3, 6, 13]
  do j = 1, size(nd)
    do i = 1, size(xs)
      call numstr(xs(i), nd(j), t)
      write(*,'(a,es24.16e3,a,i0,a,a,a)') '{', xs(i), ', ', nd(j), ', "', trim(t), '"},'
    end do
  end do
  ints = [0, 7, -1, -999, -1000, 9999, 10000, 42, -2147483647-1, 2147483647, 123456, -56]
  do i = 1, size(ints)
    call intstr(ints(i), t)
    write(*,'(a,i0,a,a,a)') 'I {', ints(i), ', "', trim(t), '"},'
  end do
contains
  subroutine intstr(n, text)
    integer :: n
    character(len=*) :: text
    character(len=15) :: s
    write(s,'(i15)') n
    text = adjustl(s)
  end subroutine
  subroutine numstr(x, ndig, text)
    double precision :: x
    integer :: ndig, e, k, i, ios, nb
    character(len=*) :: text
    character(len=21) :: s
    character(len=60) :: f
    character(len=20) :: fm
    s = ' '
    write(s(1:20),'(es20.12)') x
    read(s(18:20),'(i3)',iostat=ios) e
    if (ios /= 0) then
      text = adjustl(s); return
    end if
    k = max(ndig - e - 1, 1)
    if (e >= 10 .or. k > ndig + 3) then
      if (e >= -9 .and. e <= 9) then
        s(19:19) = s(20:20); s(20:20) = ' '
      end if
      if (ndig >= 2) then
        i = 16
        ! at most ndig - 1 zeros go, never the decimal point
        do while (s(i:i) == '0' .and. i - 1 >= 17 - ndig)
          i = i - 1
        end do
        if (i < 16) s = s(1:i)//s(17:20)
      end if
      text = adjustl(s)
    else
      write(fm,'(a,i0,a)') '(f60.', k, ')'
      write(f,fm) x
      nb = 0
      i = 60
      do while (k >= 2 .and. nb < k - 1 .and. f(i:i) == '0')
        f(i:i) = ' '; i = i - 1; nb = nb + 1
      end do
      text = adjustl(f)
    end if
  end subroutine
end program
